// zobatch params get|set|diff: the panels' parameter documents, one device at a time (the
// answers to a refusal and to a set name no device).
#include <cstring>
#include <fstream>
#include <iterator>
#include <json/json.h>

#include "batchinterrupt.h"
#include "batchfiles.h"
#include "batchparams.h"
#include "commands/commands.h"
#include "commands/onetarget.h"
#include "link/replyjson.h"
#include "inventory/deviceresult.h"
#include "operations/operationresult.h"
#include "operations/safefilename.h"
#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"

namespace {

// Asks one device for its document (again, where --retry allows: a read). 0 with *params
// filled; otherwise the row says why.
int GetParams(SRun& run, std::size_t i, PanelParams* params) {
    const std::string mac = run.targets[i].netWorkMacAddress;
    SBatchOperation op;
    op.command = DeviceCommand::Parameters;
    op.build = [&run](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildGetParamsRequest(b, run.ParamsIdentity(d.netWorkMacAddress));
    };
    op.read = [&run, &mac, params](std::string_view body, SBatchAnswer* answer) {
        Json::Value root;
        if (!ParseJsonObject(body, &root)) return -1;
        if (!IsLocalAddress(JsonMember(root, "pcServerIp"), run.identity.localAddress)) return -1;
        answer->mac = mac;
        if (!JsonMember(root, "errorCode").isNull()) {
            // A refusal names no device; ours is the only request in flight.
            OperationReply result;
            if (ReadOperationReply(body, run.identity.localAddress, &result) != kDeviceResultOk ||
                (!result.netWorkMacAddress.empty() && result.netWorkMacAddress != mac))
                return -1;
            answer->errorCode = result.errorCode;
            return 0;
        }
        std::string who;
        if (!JsonMemberText(JsonMember(root, "netWorkMacAddress"), &who) || who != mac) return -1;
        return ReadPanelParamsReply(body, params) == 0 ? 0 : -1;
    };
    // Asking again for the document reads it again; a silent device has changed nothing.
    op.repeat.repeat = BatchRepeat::Safe;
    COneTarget one(run, i, std::move(op));
    one.Run();
    one.Core().CloseUnanswered();
    return run.rows[i].Succeeded() ? 0 : -1;
}

// Sends one device its whole document; the answer names no device, so one set is in flight.
void SetParams(SRun& run, std::size_t i, const PanelParams& params) {
    const std::string mac = run.targets[i].netWorkMacAddress;
    SBatchOperation op;
    op.command = DeviceCommand::Parameters;
    op.build = [&run, &params](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildSetParamsRequest(b, run.ParamsIdentity(d.netWorkMacAddress), params);
    };
    op.read = [&run, &mac](std::string_view body, SBatchAnswer* answer) {
        OperationReply result;
        if (ReadOperationReply(body, run.identity.localAddress, &result) != kDeviceResultOk ||
            body.find("\"errorCode\"") == std::string_view::npos ||
            (!result.netWorkMacAddress.empty() && result.netWorkMacAddress != mac))
            return -1;  // not a result: a document read late, another device's
        answer->mac = mac;
        answer->errorCode = result.errorCode;
        return 0;
    };
    // The request carries the whole document, every entity and field, made before the first
    // send, and no account change: a device that takes it twice ends as after once. One that
    // stays silent may have taken it.
    op.repeat = SafeRepeat();
    COneTarget one(run, i, std::move(op));
    one.Run();
    one.Core().CloseUnanswered();
}

int ParamsGet(SRun& run) {
    int code = Prepare(run);
    if (code != 0) return code;
    const bool several = run.targets.size() > 1;
    if (several && !run.o.out.empty()) {
        if (int made = MakeFolder(run.o.out); made != 0)
            return Usage("cannot use the folder " + run.o.out + ": " + std::strerror(made));
    }
    // MAC.json each; two MACs that read the same once cleaned still get a file each.
    std::vector<DeviceNameChoice> choices;
    for (const SVelmoraDevice& d : run.targets) {
        const std::string stem = SafeFileName(d.netWorkMacAddress);
        choices.push_back({stem, stem});
    }
    const std::vector<std::string> fileNames = UniqueDeviceNames(choices, ".json");
    std::string all = "{";
    bool first = true;
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        if (BatchInterrupted()) {
            MarkNotStarted(run, i);
            break;
        }
        PanelParams params;
        if (GetParams(run, i, &params) != 0) continue;
        const std::string text = PanelParamsToJson(params);
        const std::string& mac = run.targets[i].netWorkMacAddress;
        if (!run.o.out.empty()) {
            const std::string path = several ? run.o.out + "/" + fileNames[i] : run.o.out;
            if (int written = WritePrivateFile(path, text); written != 0) {
                SetRowFailure(&run.rows[i], "写入失败");
                run.rows[i].detail = path + ": " + std::strerror(written);
                continue;
            }
            run.rows[i].detail = path;
        } else if (run.o.format == BatchFormat::Csv) {
            // One row per field, the MAC first, so that several panels make one table.
            bool masked = false;
            const std::vector<SParamsField> fields = ParamsFields(params, run.o.showSecrets, &masked);
            if (masked && run.o.verbosity >= 0) NoteMaskedSecrets(stderr);
            if (first) std::fputs("MAC,ENTITY,ITEM,FIELD,VALUE\r\n", stdout);
            first = false;
            for (const SParamsField& f : fields)
                std::printf("%s,%s,%s,%s,%s\r\n", CsvField(mac).c_str(), CsvField(f.entity).c_str(),
                            CsvField(f.item).c_str(), CsvField(f.field).c_str(),
                            CsvField(f.value).c_str());
        } else {
            // On the terminal the secret is masked unless asked for; the files above keep it.
            bool masked = false;
            const std::string shown = PrintedParamsJson(params, run.o.showSecrets, &masked);
            if (masked && run.o.verbosity >= 0) NoteMaskedSecrets(stderr);
            if (!several) {
                std::fputs(shown.c_str(), stdout);
                if (shown.empty() || shown.back() != '\n') std::fputc('\n', stdout);
            } else {
                all += std::string(first ? "\n" : ",\n") + JsonQuoted(mac) + ": " + shown;
                first = false;
            }
        }
    }
    if (run.o.out.empty()) {
        if (several && run.o.format != BatchFormat::Csv) std::printf("%s\n}\n", all.c_str());
        // The document is the output; the rows go to standard error.
        std::vector<SBatchRow> rows = run.rows;
        if (run.o.verbosity < 0) {
            for (const SBatchRow& r : rows)
                if (!r.Succeeded()) return kExitDeviceError;
            return kExitOk;
        }
        return PrintRows(rows, BatchFormat::Table, stderr);
    }
    return run.Print();
}

int ParamsSet(SRun& run) {
    if (run.o.arguments.size() != 2) return Usage("params set takes one FILE");
    const std::string& path = run.o.arguments[1];
    PanelParamsPatch patch;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Usage("cannot read " + path);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string why;
        if (ReadPanelParamsPatch(text, &patch, &why) != 0) return Usage(path + ": " + why);
    }
    if (patch.empty) return Usage(path + " gives no parameter to set");
    // A whole document is sent as it is. One that gives only some items is laid over each
    // device's current document: only the file's items go out, their fields the file leaves out
    // and the always-written restart time as the device has them, so nothing else changes.
    PanelParams whole;
    if (patch.whole) {
        std::string why;
        if (ApplyPanelParamsPatch(PanelParams(), patch, &whole, &why) != 0)
            return Usage(path + ": " + why);
    }
    int code = Prepare(run);
    if (code != 0) return code;
    if (run.o.dryRun) {
        run.PreviewEach(
            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                if (!patch.whole) return BuildGetParamsRequest(b, run.ParamsIdentity(d.netWorkMacAddress));
                PanelParams params = whole;
                LeaveOutMaskedSecret(path, &params);
                return BuildSetParamsRequest(b, run.ParamsIdentity(d.netWorkMacAddress), params);
            },
            patch.whole ? std::string()
                        : "a read of the current parameters; then they are sent back (command 9, "
                          "write) with the items of " + path + " laid over them");
        return run.Print();
    }
    // The set answer names no device: one request in flight at a time.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        if (BatchInterrupted()) {
            MarkNotStarted(run, i);
            break;
        }
        SBatchRow& row = run.rows[i];
        PanelParams params = whole;
        if (!patch.whole) {
            PanelParams current;
            if (GetParams(run, i, &current) != 0) {
                row.detail = "current parameters not read: nothing sent";
                continue;
            }
            std::string why;
            if (ApplyPanelParamsPatch(current, patch, &params, &why) != 0) {
                SetRowFailure(&row, "错误");
                row.detail = "the file's items do not fit this device's parameters (" + why +
                             "): nothing sent";
                continue;
            }
            row = RowOfDevice(run.targets[i]);  // the read's answer is not the set's
        }
        LeaveOutMaskedSecret(path, &params);
        SetParams(run, i, params);
    }
    return run.Print();
}

int PrintDifferences(const PanelParams& a, const PanelParams& b, const std::string& left,
                     const std::string& right, const SBatchOptions& o) {
    const BatchFormat format = o.format;
    const std::vector<SParamsDifference> diff =
        DiffParams(a, b, o.showSecrets ? SecretForm::Clear : SecretForm::Masked);
    if (format == BatchFormat::Json) {
        std::string text = "{\"left\":" + JsonQuoted(left) + ",\"right\":" + JsonQuoted(right) +
                           ",\"differences\":[";
        for (std::size_t i = 0; i < diff.size(); ++i) {
            const SParamsDifference& d = diff[i];
            text += std::string(i ? "," : "") + "\n{\"entity\":" + JsonQuoted(d.entity) +
                    ",\"item\":" + JsonQuoted(d.item) + ",\"field\":" + JsonQuoted(d.field) +
                    ",\"left\":" + JsonQuoted(d.left) + ",\"right\":" + JsonQuoted(d.right) + "}";
        }
        std::printf("%s]}\n", text.c_str());
    } else {
        for (const SParamsDifference& d : diff) {
            const std::string key = d.entity + "." + d.item + (d.field.empty() ? "" : "." + d.field);
            if (format == BatchFormat::Csv)
                std::printf("%s,%s,%s\r\n", CsvField(key).c_str(), CsvField(d.left).c_str(),
                            CsvField(d.right).c_str());
            else
                std::printf("%s: %s -> %s\n", key.c_str(), d.left.c_str(), d.right.c_str());
        }
        if (format == BatchFormat::Table)
            std::printf("%zu differences between %s and %s\n", diff.size(), left.c_str(),
                        right.c_str());
    }
    // As diff(1): 0 the same, 1 they differ.
    return diff.empty() ? kExitOk : kExitDeviceError;
}

int ParamsDiff(SRun& run) {
    const SBatchOptions& o = run.o;
    if (o.arguments.size() == 3) {
        PanelParams a, b;
        std::string why;
        if (LoadParamsDocument(o.arguments[1], &a, &why) != 0) return Usage(why);
        if (LoadParamsDocument(o.arguments[2], &b, &why) != 0) return Usage(why);
        return PrintDifferences(a, b, o.arguments[1], o.arguments[2], o);
    }
    if (o.arguments.size() != 1 || o.macs.size() != 2 || !o.ips.empty())
        return Usage("params diff takes two FILEs, or --mac M1,M2");
    int code = Prepare(run);
    if (code != 0) return code;
    if (run.targets.size() != 2) return Usage("params diff compares exactly two devices");
    PanelParams docs[2];
    for (std::size_t i = 0; i < 2; ++i) {
        if (GetParams(run, i, &docs[i]) != 0) {
            std::vector<SBatchRow> rows = run.rows;
            PrintRows(rows, BatchFormat::Table, stderr);
            return kExitDeviceError;
        }
    }
    return PrintDifferences(docs[0], docs[1], o.macs[0], o.macs[1], o);
}

}  // namespace

int RunParams(SRun& run) {
    const std::string sub = run.o.arguments.empty() ? "" : run.o.arguments[0];
    if (run.o.dryRun && sub != "set")
        return Usage("params " + sub + " changes no panel: --dry-run is for params set");
    if (sub == "get") {
        if (run.o.arguments.size() != 1) return Usage("params get takes no file (use --out)");
        return ParamsGet(run);
    }
    if (sub == "set") return ParamsSet(run);
    if (sub == "diff") return ParamsDiff(run);
    return Usage("params takes get, set or diff");
}
