// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// How the command line writes one match: the file's path and the line as the results box
// shows it (already UTF-8).

// The plain form: the path's own bytes, ':', the line and a line feed (grep's convention).
std::string lineaSimple(std::string_view ruta, std::string_view linea);

// One compact JSON object and a line feed: {"archivo":…,"linea":…}. The path is a string
// when it is valid UTF-8, otherwise {"bytes":"<base64 of its bytes>"}. A place inside a
// pack ("/m/pack.zip//LAN/e1d.inf") has "niveles" after "archivo": one element per level,
// each written as "archivo" is (["/m/pack.zip","LAN/e1d.inf"]).
std::string lineaJson(std::string_view ruta, std::string_view linea);

// A path as the JSON of the command line writes it: a string when it is valid UTF-8,
// otherwise {"bytes":"<base64 of its bytes>"}.
std::string archivoJson(std::string_view ruta);

// `texto` as a JSON string literal, quotes included; `texto` must be valid UTF-8.
std::string cadenaJson(std::string_view texto);

// Standard base64 (RFC 4648), with padding.
std::string base64(std::string_view bytes);
