// Configuration export (button 1028: one request per checked device, each answer into a file of
// its own) and import (button 1030: one file's members to every checked device), on the UI
// thread.
#pragma once

#include <netinet/in.h>

#include "operations/exportconfig.h"

class IOperationHost;

// The configuration import of the checked devices: the file chosen, checked to fit every
// request, then sent. 0 when every request went out, 1 when the operator cancelled, otherwise
// why (shown to the operator or logged).
int ImportCheckedDevices(IOperationHost& host);
// The devices' replies (command 6) into their rows, with the handler's log lines.
void ParseImportThresholdReply(IOperationHost& host, const char* body, int isFinal);

class CExportImport {
public:
    explicit CExportImport(IOperationHost& host) : m_host(host) {}

    // The folder asked for, then the requests. 0 when every request went out, 1 when the
    // operator cancelled, otherwise why (shown to the operator or logged).
    int Export();
    // One fragment of an export answer from `from`; the sender's whole answer becomes its file,
    // named within the last export's batch, and its row says how that went.
    void OnExportReply(const char* body, int isFinal, const sockaddr_in& from);
    // ImportCheckedDevices with this object's host.
    int Import();

private:
    IOperationHost& m_host;
    CExportReplyCollector m_collector;
    CExportPlan m_plan;  // the last export's checked devices and their files
};
