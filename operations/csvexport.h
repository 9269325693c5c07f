// Export of the checked rows of the device list to "<folder>/devices.csv" (button 1032 of the
// main window): the folder is asked for, the file written by the inventory's CSV core.
#pragma once

class IOperationHost;

// Runs the whole export on the UI thread. 0 when the file was written; 1 when the operator
// cancelled; otherwise the CSV writer's result.
int ExportDevicesCsv(IOperationHost& host);
