// What --dry-run prints: each panel a run would act on and the requests it would be sent, as
// they would go out, with every password and secret masked; nothing is sent. Qt-free.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batchoptions.h"
#include "link/datagram.h"

struct SPreviewRequest {
    int command = 0;
    std::size_t bytes = 0;  // the datagram's, header included
    std::string body;       // UTF-8, secrets masked, long bodies cut (with the cut said)
    std::string note;       // what follows it ("then 184 chunks of 32768 bytes"), or empty
};

struct SPreviewRow {
    std::string mac, ip, sn;
    std::vector<SPreviewRequest> requests;
    std::string note;  // why nothing would be sent to it, when so
};

// The body of a request with the value of every member whose name holds "password" or
// "secret" (any case) replaced by ******, and every value inside such a member's object
// (platform2secret's value and defaultValue); the rest byte for byte.
std::string MaskedRequestBody(std::string_view body);
// The request built in `buffer`, as the preview shows it.
SPreviewRequest PreviewOfRequest(const SockBuffer* buffer, std::string note = std::string());

// Prints the preview (a table, JSON or CSV) and a line on standard error that nothing was
// sent; kExitOk.
int PrintPreview(const std::vector<SPreviewRow>& rows, BatchFormat format, std::FILE* out);
