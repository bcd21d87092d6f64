// The engine's printer: its record, papers and ZAVIZE.INI settings live with the records the
// workbench reads too, so that the painter lays out on the same printer.
#pragma once

#include "platform/records/virtual_printer.h"
