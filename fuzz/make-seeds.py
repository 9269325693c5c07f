#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets (fuzz/<area>/corpus/<target>/seed_*) and their
dictionaries from the documents the tests use (tests/**/data, sim/data) and the texts the tool,
the simulator and the devices exchange. Run it from anywhere; it replaces only seed_* files."""
import base64, json, os, pathlib, struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
FUZZ = ROOT / "fuzz"
PC = "10.77.0.1"
MACS = ["02:5A:4F:00:00:01", "02:5A:4F:00:00:02", "02:5A:4F:00:00:03"]
SEP = b"\n%%\n"

def read(rel):
    return (ROOT / rel).read_bytes()

def seeds(area, target, items):
    d = FUZZ / area / "corpus" / target
    d.mkdir(parents=True, exist_ok=True)
    for old in d.glob("seed_*"):
        old.unlink()
    for name, data in items.items():
        (d / ("seed_" + name)).write_bytes(data if isinstance(data, bytes) else data.encode())

def records(*parts):
    return SEP.join(p if isinstance(p, bytes) else p.encode() for p in parts)

def dictionary(area, name, words, comment):
    lines = ["# " + comment + " (libFuzzer dictionary)."]
    for w in words:
        text = ""
        for b in w.encode():
            c = chr(b)
            if c in '"\\':
                text += "\\" + c
            elif 32 <= b < 127:
                text += c
            else:
                text += "\\x%02X" % b
        lines.append('"' + text + '"')
    (FUZZ / area / name).write_text("\n".join(lines) + "\n")

def datagram(command, body, final=1, direction=2):
    body = body.encode() if isinstance(body, str) else body
    return struct.pack("<BBBI", command, final, direction, len(body)) + body

def ident(mac, extra=""):
    return ('{"userName":"admin","userPassword":"123456","netWorkMacAddress":"%s","ip":"%s"%s}'
            % (mac, PC, extra))

reply = read("tests/parameters/data/reply.json").decode()
setreq = read("tests/sim/data/setrequest.txt").decode()
params_doc = read("sim/data/parameters.json").decode()
reply_members = reply.split(",", 2)[2] if reply.count(",") > 2 else "}"

# ---- log download: the pieces a panel sends, a refusal, names that try to leave the folder
def piece(n, data, length, end, name="device.log", ip=PC):
    enc = base64.b64encode(data).decode()
    return ('{"pcServerIp":"%s","number":%d,"fileName":"%s","data":"%s","fileLength":%d,'
            '"isEnd":"%s"}' % (ip, n, name, enc, length, end))
log = b"2027-01-02 10:00:00 boot\n" * 40
half = len(log) // 2
refusal = '{"pcServerIp":"%s","errorCode":%d,"netWorkMacAddress":"%s"}'
seeds("operations", "logdownload_fuzz", {
    "whole": records(piece(0, log[:half], len(log), "0"), piece(1, log[half:], len(log), "1")),
    "one_piece": records(piece(0, log, len(log), "1", "panel_20270102.log")),
    "timeout_partial": records(piece(0, log[:half], len(log), "0")),
    "refused_password": records(refusal % (PC, 2, "AA:BB:CC:DD:EE:01")),
    "refused_midway": records(piece(0, log[:half], len(log), "0"), refusal % (PC, 12, "AA:BB:CC:DD:EE:01")),
    "refusal_other_mac": records(refusal % (PC, 2, "AA:BB:CC:DD:EE:09"), piece(0, log, len(log), "1")),
    "names_leaving": records(piece(0, b"x", 1, "1", "../../etc/passwd")),
    "name_dots": records(piece(0, b"x", 1, "1", "..")),
    "name_backslash": records(piece(0, b"x", 1, "1", "..\\\\..\\\\x.log")),
    "name_partial": records(piece(0, b"x", 2, "0", "a.log.partial"), piece(1, b"y", 2, "1", "b")),
    "name_empty": records(piece(0, b"abc", 3, "1", "")),
    "name_utf8_long": records(piece(0, b"abc", 3, "1", "\u65e5\u5fd7" * 60 + ".log")),
    "other_pc": records(piece(0, b"abc", 3, "1", ip="10.77.0.9")),
    "bad_base64": records(piece(0, log, len(log), "0").replace('"data":"', '"data":"!!'), piece(1, b"z", 1, "1")),
    "not_json": records("{\"pcServerIp\":", piece(0, b"z", 1, "1")),
    # Numbers past int: read as no number, never as a wrapped one.
    "numbers_out_of_range": records(piece(0, log[:half], len(log), "0").replace('"number":0', '"number":4294967296'),
                                    refusal.replace("%d", "%s") % (PC, "99999999999", "AA:BB:CC:DD:EE:01"),
                                    piece(0, b"z", 1, "1").replace('"fileLength":1', '"fileLength":1e300')),
})
dictionary("operations", "logdownload.dict",
           ['"pcServerIp"', '"number"', '"fileName"', '"data"', '"fileLength"', '"isEnd"',
            '"errorCode"', '"netWorkMacAddress"', '"10.77.0.1"', '"AA:BB:CC:DD:EE:01"', '"1"', '"0"',
            "\n%%\n", "../", "..", ".partial", "\\\\", "=", "==", "\\u0000", "\\u002f"],
           "Members of the log pieces and the refusal, and names that try to leave the folder")

# ---- export: the batch, then the answers (fragments from four senders)
batch = "\n".join(["AA:01\tZO-F1\tSN0001", "AA:02\tZO-F1\tSN0001", "AA:03\tzo-f1\tsn0001",
                   "AA:04\tZO/F2\t..", "AA:05\t\t"])
def answer(mac, body=None, code=None):
    members = body if body is not None else reply.split('"netWorkMacAddress":"02:5A:4F:00:00:01",', 1)[1]
    head = '{"pcServerIp":"%s","netWorkMacAddress":"%s",' % (PC, mac)
    if code is not None:
        return head + '"errorCode":%d}' % code
    return head + members
def frag(sender, text, final=True):
    return bytes([(sender & 3) | (0x80 if final else 0)]) + text.encode()
whole = answer("AA:01")
seeds("operations", "exportconfig_fuzz", {
    "one_answer": records(batch, frag(0, whole)),
    "fragments_interleaved": records(batch, frag(0, whole[:300], False), frag(1, answer("AA:02")[:200], False),
                                     frag(0, whole[300:]), frag(1, answer("AA:02")[200:])),
    "refused": records(batch, frag(2, answer("AA:03", code=2))),
    "no_configuration": records(batch, frag(0, '{"pcServerIp":"%s","netWorkMacAddress":"AA:01","errorCode":0}' % PC)),
    "unknown_device": records(batch, frag(0, answer("AA:99"))),
    "other_pc": records(batch, frag(0, whole.replace(PC, "10.77.0.7", 1))),
    "odd_names": records(batch, frag(3, answer("AA:04")), frag(0, answer("AA:05"))),
    "single": records("AA:01\tZO-F1\tSN0001", frag(0, whole)),
    "code_out_of_range": records(batch, frag(0, answer("AA:01", code=0).replace('"errorCode":0', '"errorCode":-99999999999'))),
})
dictionary("operations", "exportconfig.dict",
           ['"pcServerIp"', '"netWorkMacAddress"', '"errorCode"', '"deviceModel"', '"deviceId"',
            '"10.77.0.1"', '"AA:01"', '"panelWorkModelEntity"', '"panelAlgoParamsEntity"',
            "\n%%\n", "\t", "AA:01\t", "/", "..", "\\\\", ".json"],
           "Members of the export answers and the batch's texts")

# ---- import: exported files
exported = "{" + whole.split(",", 1)[1]
seeds("operations", "importconfig_fuzz", {
    "exported": exported,
    "params_document": params_doc,
    "two_bytes": "{}",
    "one_byte": "{",
    "too_large": "{" + '"a":"' + "x" * 65600 + '"}',
    "fits_just": "{" + '"a":"' + "x" * 65300 + '"}',
})
dictionary("operations", "importconfig.dict",
           ['"netWorkMacAddress"', '"panelWorkModelEntity"', '"value"', '"defaultValue"', "{", "}"],
           "Members of an exported configuration")

# ---- upgrade answers
def res(mac, code, ip=PC):
    return '{"pcServerIp":"%s","errorCode":%d,"netWorkMacAddress":"%s"}' % (ip, code, mac)
def rec(head, body):
    return bytes([head]) + body.encode()
A, B, C = "AA:BB:CC:DD:EE:01", "AA:BB:CC:DD:EE:02", "AA:BB:CC:DD:EE:03"
completed = 1 << 2 | 1 << 5
seeds("operations", "upgradereply_fuzz", {
    "all_succeed": records(rec(completed, res(A, 0)), rec(completed, res(B, 0)), rec(completed | 2, res(A, 0)),
                           rec(completed | 2, res(B, 0)), rec(completed | 3, res(C, 0))),
    "error_midway": records(rec(completed, res(A, 0)), rec(completed, res(B, 5)), rec(completed | 2, res(A, 0))),
    "error_after_release": records(rec(completed | 3, res(C, 7)), rec(completed | 3, res(C, 0))),
    "no_verdict": records(rec(completed | 2, res(A, 0))),
    "stopped_stream": records(rec((2 << 2) | (1 << 5) | 2, res(A, 0))),
    "other_pc_and_device": records(rec(completed | 2, res(A, 0, "10.0.0.9")), rec(completed | 2, res("FF:FF", 0))),
    "unknown_code": records(rec(completed | 3, res(C, 99))),
})
dictionary("operations", "upgradereply.dict",
           ['"pcServerIp"', '"errorCode"', '"netWorkMacAddress"', '"10.77.0.1"', '"AA:BB:CC:DD:EE:01"',
            '"AA:BB:CC:DD:EE:03"', "\n%%\n"],
           "Members of the devices' upgrade answers")

# ---- settings file
seeds("app", "app_settingsfile_fuzz", {
    "styled": '{\n   "account" : "admin"\n}\n',
    "cp936": b'{\n   "account" : "\xb2\xd9\xd7\xf7\xd4\xb1"\n}\n',
    "comments": '// operator\n{ /* who */ "account": "a\\"b\\\\c" }',
    "not_text": '{"account": 12}',
    "not_object": '["account"]',
    "empty": "",
})
dictionary("app", "settings.dict", ['"account"', "//", "/*", "*/", "\\u", "\\\""],
           "Members and syntax of the settings file")

# ---- simulator: requests as the tool sends them
def search():
    return datagram(0, '{"ip":"%s"}' % PC)
seeds("sim", "sim_request_fuzz", {
    "search": search(),
    "export": datagram(8, ident(MACS[0], ',"productModel":"ZO-F1"')),
    "log": datagram(10, ident(MACS[1])),
    "restart_wrong_password": datagram(2, ident(MACS[2])),
    "address": datagram(3, ident(MACS[0], ',"addressInfo":{"dhcp":0,"netWorkIpAddress":"10.77.1.50","netWorkmask":"255.255.0.0","netWorkGateway":"10.77.0.1","netWorkDns1":"10.77.0.1","netWorkDns2":""}')),
    "password": datagram(5, '{"userName":"admin","userPassword":"123456","netWorkMacAddress":"%s","newPassword":"abc123","ip":"%s"}' % (MACS[0], PC)),
    "timing": datagram(7, ident(MACS[0], ',"ntp":1')),
    "params_get": datagram(9, '{"ip":"%s","userName":"admin","deviceRequestParams":0,"userPassword":"123456","netWorkMacAddress":"%s"}' % (PC, MACS[0])),
    "params_set": datagram(9, setreq.replace("@MAC@", MACS[0]).strip()),
    "import": datagram(6, ident(MACS[0], ',"productModel":"ZO-F1",' + exported[1:].rstrip("}") + "}")),
    "upgrade": records(datagram(4, ident(MACS[0], ',"macList":"%s","number":0,"isEnd":0,"data":"%s"' % (MACS[0], base64.b64encode(b"PK\x03\x04" * 50).decode()))),
                       datagram(4, ident(MACS[0], ',"macList":"%s","number":1,"isEnd":1,"data":"%s"' % (MACS[0], base64.b64encode(b"end").decode())))),
    "restore": datagram(1, ident(MACS[1])),
    "bad_header": b"\x00\x01\x02\x05\x00\x00\x00{}",
    "runt": b"\x00\x01",
    "sequence": records(search(), datagram(10, ident(MACS[1])), datagram(2, ident(MACS[0]))),
})
dictionary("sim", "request.dict",
           ['"userName"', '"userPassword"', '"netWorkMacAddress"', '"ip"', '"productModel"',
            '"deviceRequestParams"', '"newPassword"', '"addressInfo"', '"dhcp"', '"macList"',
            '"number"', '"isEnd"', '"data"', '"ntp"', '"10.77.0.1"', '"02:5A:4F:00:00:01"',
            '"admin"', '"123456"', "\x02\x00\x00\x00", "\x01\x02", "\n%%\n", "1.50", "-0", "1e5"],
           "Members of the requests the panels read, and header bytes")

# ---- simulator: --devices files
seeds("sim", "sim_devices_fuzz", {
    "object": json.dumps({"devices": [{"netWorkMacAddress": "02:5A:4F:00:00:01", "deviceModel": "ZO-F1",
                                        "netWorkIpAddress": "10.77.1.5", "netWorkmask": "255.255.0.0",
                                        "userPassword": "654321", "errors": {"restart": 5},
                                        "logFileName": "a.log", "logSize": 2000, "upgradeFailAt": 2,
                                        "ignoreSearches": 1, "dhcp": 1}]}),
    "array": json.dumps([{"deviceId": "SN1"}, {"netWorkMacAddress": "02:5A:4F:00:00:02", "logText": "hello"}]),
    "parameters": json.dumps([{"parameters": {"panelWorkModelEntity": {"platformSwitch": {"value": 1}},
                                               "panelFlashLightEntity": None}}]),
    "duplicate_mac": '[{"netWorkMacAddress":"A"},{"netWorkMacAddress":"A"}]',
    "misspelt": '[{"netWorkMacAddres":"x"}]',
    # The knobs of lossy panels and of upgrades that change the version.
    "knobs": json.dumps([{"netWorkMacAddress": "02:5A:4F:00:00:03", "dropAnswers": 2,
                          "upgradeVersion": "2.0.0", "logFileLength": 99, "netWorkType": 1},
                         {"dropAnswers": -1}, {"upgradeVersion": 7}, {"dropAnswers": "x"}]),
})
dictionary("sim", "devices.dict",
           ['"devices"', '"netWorkMacAddress"', '"deviceId"', '"netWorkIpAddress"', '"netWorkmask"',
            '"userName"', '"userPassword"', '"dhcp"', '"logFileName"', '"logText"', '"logSize"',
            '"logFileLength"', '"upgradeFailAt"', '"ignoreSearches"', '"parameters"', '"errors"',
            '"restart"', '"deviceModel"', '"softVersion"', 'null'],
           "Members of the simulator's device files")

# ---- zobatch: parameter files and the command line
seeds("cli", "cli_params_fuzz", {
    "device_layout": reply,
    "exported": exported,
    "params_document": params_doc,
    "masked_secret": '{"panelWorkModelEntity":{"platform2secret":{"present":true,"value":"********"}}}',
})
dictionary("cli", "params.dict",
           ['"present"', '"value"', '"defaultValue"', '"min"', '"max"', '"start"', '"end"', '"hour"',
            '"minute"', '"platform2secret"', '"scheduledRestartTime"', '"panelWorkModelEntity"',
            '"panelAlgoParamsEntity"', '"panelVideoAudioEntity"', 'true', 'false', 'null'],
           "Members of the parameter documents")
def argv(*words):
    return b"\0".join(w.encode() for w in words)
seeds("cli", "cli_options_fuzz", {
    "discover": argv("--address", "10.77.0.1", "--wait", "500", "discover", "--stats", "--expect", "3"),
    "address": argv("--all", "address", "--static", "10.77.1.10", "--mask", "255.255.0.0", "--gateway", "10.77.0.1", "--force"),
    "params": argv("--mac", "02:5A:4F:00:00:01", "--json", "params", "get", "--out", "p.json", "--show-secrets"),
    "password": argv("--password-file", "pw", "--sn", "SN1", "password", "--new-password-file", "npw"),
    "time": argv("--model", "ZO-F1", "time", "--ntp", "--at", "12:00"),
    "version": argv("--version"),
    "filter_version": argv("--all", "export", "out", "--version", "1.2"),
    "bad": argv("--wait", "-1", "--bogus"),
})
dictionary("cli", "options.dict",
           ["--address", "--all", "--at", "--csv", "--dhcp", "--expect", "--force", "--gateway", "--help",
            "--interface", "--ip", "--json", "--log-folder", "--mac", "--mask", "--model",
            "--new-password-file", "--ntp", "--out", "--password", "--password-file", "--pc",
            "--platform-time", "--quiet", "--show-secrets", "--sn", "--static", "--stats", "--type",
            "--user", "--verbose", "--verify", "--version", "--wait", "--", "discover", "address",
            "password", "time", "params", "export", "import", "log", "upgrade", "restart",
            "restore", "audio", "get", "set", "diff", "\0", "="],
           "Options and commands of zobatch's command line")

# ---- the older targets
seeds("parameters", "params_tree_fuzz", {"reply": reply, "set_request": setreq, "defaults": params_doc})
seeds("parameters", "params_videoaudio_fuzz", {"reply": reply, "defaults": params_doc})
seeds("parameters", "params_roundtrip_fuzz", {"reply": reply, "defaults": params_doc})
seeds("parameters", "params_patch_fuzz", {"reply": reply, "defaults": params_doc,
                                          "ours_partial": '{"panelAlgoParamsEntity":{"maskSwitch":{"value":1}}}',
                                          "masked": '{"panelWorkModelEntity":{"platform2secret":{"present":true,"value":"********"}}}',
                                          # A null number, and nesting past the reader's bound (it throws inside).
                                          "null_float": '{"panelAlgoParamsEntity":{"faceQualityScore":{"present":true,"value":null}}}',
                                          "deep_nesting": '{"a":' * 1200 + '1' + '}' * 1200})
dictionary("parameters", "params.dict",
           ['"present"', '"value"', '"defaultValue"', '"min"', '"max"', '"start"', '"end"', '"hour"',
            '"minute"', '"pcServerIp"', '"netWorkMacAddress"', '"platform2secret"',
            '"scheduledRestartTime"', '"panelVideoAudioEntity"', '"panelWorkModelEntity"', 'true', 'null'],
           "Members of the parameter documents")
seeds("base", "zobase64_fuzz", {"text": base64.b64encode(log), "padding": "YQ==", "bad": "Y===!"})
dictionary("base", "base64.dict", ["=", "==", "+", "/", "\\r\\n"], "Base64 alphabet edges")
seeds("link", "link_base64_fuzz", {"text": base64.b64encode(log), "padding": "YWI=", "bad": "Y\0Q="})
dictionary("link", "base64.dict", ["=", "==", "+", "/"], "Base64 alphabet edges")
seeds("link", "link_request_fuzz", {"identity": ident(MACS[0]), "quoted": 'ad"min\\\n\x01'})
dictionary("link", "request.dict", ['"', "\\", "%s", "%d", "\\u00"], "Texts an operator may type")
seeds("base_extra", "zoini_fuzz", {"config": "[net]\nport=9090\nip = 10.77.0.1\r\n[ui]\nscale=1.5\nflag=true\n",
                                   "no_section": "a=1\n\n[x\n=2\n"})
dictionary("base_extra", "ini.dict", ["[", "]", "=", "\r\n", ";", "#"], "INI syntax")

# ---- site plans: the forms spreadsheets write, and the faults a plan is refused for
seeds("operations", "siteplan_fuzz", {
    "comma": "sn,mac,ip,mask,gateway,label\nSN1,,10.1.0.11,255.255.0.0,10.1.0.1,Door 1\n"
             ",02-5a-00-00-00-02,10.1.0.12,255.255.0.0,10.1.0.1,\"Hall, east\"\n",
    "semicolon_bom_crlf": "\ufeffSN;MAC;IP;Mask;Gateway;Label\r\nSN1;;10.1.0.11;255.255.0.0;10.1.0.1;Door 1\r\n"
                          ";025A00000002;10.1.0.12;255.255.0.0;10.1.0.1;Hall, east\r\n;;;;;\r\n",
    "chinese": "序列号,MAC地址,IP地址,子网掩码,默认网关,安装位置,\n\nSN1,,10.1.0.11,255.255.0.0,10.1.0.1,一号门,\n",
    "dhcp_dns": "sn,dhcp,dns1,dns2,label\nSN1,yes,,,\"a \"\"quoted\"\" room\"\nSN2,no,8.8.8.8,,x\n",
    "as_built": "label,sn,mac,model,version,ip,mask,gateway,dns1,dns2,outcome\r\n"
                "Door,SN1,02:5A:00:00:00:01,FRT,1.0,10.1.0.11,255.255.0.0,10.1.0.1,0.0.0.0,0.0.0.0,成功\r\n",
    "duplicates": "sn,ip,mask\nSN1,10.1.0.5,255.255.255.0\nSN1,10.1.0.5,255.255.255.0\n",
    "subnet_faults": "sn,ip,mask,gateway\nSN1,10.1.0.0,255.255.255.0,10.1.1.1\nSN2,10.2.0.5,255.0.255.0,\n",
    "unknown_column": "sn,gatway\nSN1,10.1.0.1\n",
})
dictionary("operations", "siteplan.dict",
           ["sn", "mac", "ip", "mask", "gateway", "dns1", "dns2", "dhcp", "label", "序列号", "MAC地址",
            "IP地址", "子网掩码", "默认网关", "yes", "no", "\xef\xbb\xbf", ",", ";", "\"", "\r\n",
            "255.255.255.0", "10.1.0.1", "02:5A:00:00:00:01"],
           "Column names, separators and values of a site plan")
