// The list of the result-reply batch operations.
#include "operations/operationlist.h"

#include <iterator>

#include "operations/address.h"
#include "operations/exportimport.h"
#include "operations/password.h"
#include "operations/restart.h"
#include "operations/timing.h"

namespace {

// The buttons' ids are those of the main window's control table.
const SOperationDescriptor kOperations[] = {
    {DeviceCommand::RestoreDefaults, 1023, RecoverCheckedDevices, ParseRecoveReply},
    {DeviceCommand::Restart, 1024, RestartCheckedDevices, ParseReStartReply},
    {DeviceCommand::ResetAddress, 1025, ChangeCheckedAddresses, ParseResetAddrReply},
    {DeviceCommand::ResetPassword, 1027, ChangeCheckedPasswords, ParseResetPasswordReply},
    {DeviceCommand::Timing, 1029, SynchroniseCheckedDevices, ParseTimingReply},
    {DeviceCommand::ImportConfig, 1030, ImportCheckedDevices, ParseImportThresholdReply},
};

}  // namespace

const SOperationDescriptor* BatchOperations(std::size_t* count) {
    if (count != nullptr) *count = std::size(kOperations);
    return kOperations;
}

const SOperationDescriptor* FindBatchOperation(DeviceCommand command) {
    for (const SOperationDescriptor& op : kOperations) {
        if (op.command == command) return &op;
    }
    return nullptr;
}
