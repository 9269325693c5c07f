// zobatch address: DHCP, or static addresses counted up from a start address in list order.
#include <arpa/inet.h>

#include <cstdio>

#include "commands/commands.h"
#include "batchlanguage.h"
#include "operations/addressplan.h"
#include "operations/addressrequest.h"
#include "messagetext.h"

namespace {

bool ParseDotted(const std::string& text, Ipv4Octets* octets) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    *octets = SplitDottedAddress(text);
    return true;
}

// The cores' Chinese templates in the language zobatch speaks.
std::string ShownForm(const char* chineseTemplate) { return ShownMessage(chineseTemplate); }

}  // namespace

int RunAddress(SRun& run) {
    const SBatchOptions& o = run.o;
    AddressSetting setting;
    if (o.dhcp == !o.staticStart.empty())
        return Usage("address takes --dhcp or --static START --mask M --gateway G");
    if (o.dhcp) {
        setting.dhcp = 1;
    } else {
        if (!ParseDotted(o.staticStart, &setting.start) || !ParseDotted(o.mask, &setting.mask) ||
            !ParseDotted(o.gateway, &setting.gateway) ||
            (!o.dns1.empty() && !ParseDotted(o.dns1, &setting.dns1)) ||
            (!o.dns2.empty() && !ParseDotted(o.dns2, &setting.dns2)))
            return Usage("--static, --mask and --gateway (and --dns1, --dns2) take IPv4 addresses");
    }
    int code = Prepare(run);
    if (code != 0) return code;
    std::vector<AddressBatchRow> batch;
    for (std::size_t i = 0; i < run.targets.size(); ++i)
        batch.push_back({static_cast<unsigned>(i), &run.targets[i]});
    AddressPlan plan;
    if (PlanAddressBatch(setting, batch, &plan) != 0) {
        if (plan.firstOverflow < batch.size())
            return Usage(AddressOverflowText(setting, batch[plan.firstOverflow], ShownForm));
        return Usage("the address batch cannot be planned");
    }
    // Addresses no device can have are refused even with --force: sent, they would leave the
    // devices unreachable.
    const std::vector<std::string> forbidden = FindForbiddenAddresses(setting, batch, ShownForm);
    if (!forbidden.empty()) {
        std::fprintf(stderr, "These address settings cannot be used:\n%s\n",
                     JoinConflictLines(forbidden, forbidden.size()).c_str());
        return Usage("no address was changed (--force does not override this)");
    }
    std::vector<const SVelmoraDevice*> discovered;
    for (std::size_t i = 0; i < run.store.Size(); ++i) discovered.push_back(run.store.At(i));
    const std::vector<std::string> conflicts =
        FindAddressConflicts(setting, batch, discovered, ShownForm);
    if (!conflicts.empty()) {
        std::fprintf(stderr, "%s\n%s\n", kAddressConflictsHeading,
                     JoinConflictLines(conflicts).c_str());
        if (!o.force) return Usage("address conflicts; give --force to change the addresses anyway");
    }
    SBatchOperation op;
    op.command = DeviceCommand::ResetAddress;
    op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t i, int) {
        return BuildAddressRequest(b, run.identity, d, setting, static_cast<unsigned>(i));
    };
    // The same change again is the change; a static one is looked for by a search.
    SetAddressRepeat(&op, setting, plan.addresses);
    return RunResultCommand(run, std::move(op));
}
