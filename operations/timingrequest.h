// Time synchronisation of the devices (command 7): NTP, or a given date and time of day (the PC's
// clock or one picked by the operator), with or without the platform's time preferred. Qt-free.
#pragma once

#include <cstdint>
#include <ctime>

#include "link/datagram.h"
#include "operations/identityrequest.h"

struct SVelmoraDevice;

// The fields a date picker and a time picker give; the date uses year, month (1-12) and day, the
// time of day hour, minute and second.
struct TimingDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct TimingSetting {
    std::uint8_t synPlatformTime = 0;  // 1: the device prefers its platform's time
    std::uint8_t ntp = 1;              // 1: NTP; 0: set the clock to date + time below
    TimingDateTime date;               // year, month, day are sent
    TimingDateTime time;               // hour, minute, second are sent
};

// The PC's local time at `now` as picker fields.
TimingDateTime LocalDateTime(std::time_t now);
// A manual setting with both pickers at the PC's local time `now` ("同步PC时间").
TimingSetting PcTimeSetting(std::time_t now, bool synPlatformTime);

// True when the date part of `date` and the time part of `time` name a real moment: year
// 1..9999, a day that exists in its month (leap years counted), 00:00:00..23:59:59.
bool IsValidTimingMoment(const TimingDateTime& date, const TimingDateTime& time);

// Builds {"userName":..,"userPassword":..,"netWorkMacAddress":..,"ip":..,"ntp":N,
// "synPlatformTime":N} or, with ntp 0, the same followed by ,"date":"YYYY/MM/DD","time":"hh:mm:ss"
// before the closing brace, in `buffer` (cleared first). Non-zero flags are sent as 1.
// 0 when ready to send; -1 for a null buffer, a manual moment that IsValidTimingMoment refuses,
// or a request that does not fit (the buffer then holds no datagram).
int BuildTimingRequest(SockBuffer* buffer, const OperationIdentity& identity,
                       const SVelmoraDevice& device, const TimingSetting& setting);
