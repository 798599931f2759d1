/*
 * Defines the one ScanState object that its header declares extern.
 */
#include "scanner/scan_state.h"

TScanState ScanState;
