// Time synchronisation requests.
#include "operations/timingrequest.h"

#include "inventory/device.h"
#include "link/request.h"

TimingDateTime LocalDateTime(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    TimingDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second is not a picker value
    return t;
}

TimingSetting PcTimeSetting(std::time_t now, bool synPlatformTime) {
    TimingSetting s;
    s.synPlatformTime = synPlatformTime ? 1 : 0;
    s.ntp = 0;
    s.date = LocalDateTime(now);
    s.time = s.date;
    return s;
}

bool IsValidTimingMoment(const TimingDateTime& date, const TimingDateTime& time) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    if (date.day < 1 || date.day > days) return false;
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
           time.second >= 0 && time.second <= 59;
}

int BuildTimingRequest(SockBuffer* buffer, const OperationIdentity& identity,
                       const SVelmoraDevice& device, const TimingSetting& setting) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    const bool manual = setting.ntp == 0;
    if (manual && !IsValidTimingMoment(setting.date, setting.time)) {
        ClearSockBuffer(buffer);
        return -1;
    }
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\",", device.netWorkMacAddress.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.Append("\"ntp\":%d,", manual ? 0 : 1);
    writer.Append("\"synPlatformTime\":%d", setting.synPlatformTime != 0 ? 1 : 0);
    if (manual) {
        writer.Append(",\"date\":\"%04d/%02d/%02d\",", setting.date.year, setting.date.month,
                      setting.date.day);
        writer.Append("\"time\":\"%02d:%02d:%02d\"", setting.time.hour, setting.time.minute,
                      setting.time.second);
    }
    writer.Append("}");
    return writer.Finish(DeviceCommand::Timing);
}
