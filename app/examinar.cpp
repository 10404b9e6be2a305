#include "frmBusqueda.h"

void FrmBusqueda::cmdExaminarClick() { }
