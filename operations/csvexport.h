// Export of the checked rows of the device list to "<folder>/devices.csv" (button 1032 of the
// main window): the folder is asked for, the file written by the inventory's CSV core.
#pragma once

#include <QString>

class IOperationHost;

// Why a file could not be written (an errno), in the operator's terms where the cause is a
// common one.
QString WriteFailureReason(int error);

// Runs the whole export on the UI thread. 0 when the file was written; 1 when the operator
// cancelled; otherwise the CSV writer's result (a system error), after an error box ("提示")
// that names the file and the cause; no file of this export is left then.
int ExportDevicesCsv(IOperationHost& host);
