#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <ctime>

namespace wallet_records_test {

// Every case of this binary runs with the local zone at Berlin (an hour or two east of UTC, with summer
// time), so that a date-time moved into or out of the local zone by mistake shows.
class BerlinZone final : public testing::Environment {
public:
    void SetUp() override {
        m_before = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override {
        qputenv("TZ", m_before);
        tzset();
    }

private:
    QByteArray m_before;
};

} // namespace wallet_records_test
