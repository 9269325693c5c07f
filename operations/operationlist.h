// The batch operations of the main window whose devices answer with a result reply, as
// descriptors: the window builds its reply dispatch and its batch buttons from this list. Adding
// such an operation is its unit (request core, dialog, flow with its reply handler) and one
// entry here.
#pragma once

#include <cstddef>

#include "link/datagram.h"

class IOperationHost;

struct SOperationDescriptor {
    DeviceCommand command;  // of its requests and of the devices' replies
    int buttonId;           // its batch button in the main window (dialog 102)
    // The batch over the checked rows: its dialog, when it has one, its checks and its
    // requests. The flow's result (0 when the requests went out).
    int (*runChecked)(IOperationHost& host);
    // A device's reply, with its own log lines; isFinal is not used by result replies.
    void (*onReply)(IOperationHost& host, const char* body, int isFinal);
};

// The list, in the order of the batch buttons; count gets its length.
const SOperationDescriptor* BatchOperations(std::size_t* count);
// The descriptor of a reply's command code; null when no operation of the list has it.
const SOperationDescriptor* FindBatchOperation(DeviceCommand command);
