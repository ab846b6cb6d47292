// Broker URLs as users write them, and the mistakes they are told about.
#include <gtest/gtest.h>

#include "broker_url.h"

namespace {

TEST(BrokerUrl, ReadsWhatUsersWriteAndSaysWhatIsWrong) {
    struct Row {
        const char* text;
        // Taken: the fields; refused: empty host and a word of the message.
        bool tls;
        const char *user, *host;
        int port;
        const char *prefix, *error;
    } rows[] = {
        {"mqtt://broker.lab/lab/bench3", false, "", "broker.lab", 1883, "lab/bench3", ""},
        {"mqtts://bench@broker.lab:8884/b3/", true, "bench", "broker.lab", 8884, "b3", ""},
        {"mqtts://10.0.0.7/x", true, "", "10.0.0.7", 8883, "x", ""},
        {"mqtt://[::1]:1884/lab", false, "", "::1", 1884, "lab", ""},
        {"http://broker/x", false, "", "", 0, "", "mqtt://"},
        {"mqtt://broker", false, "", "", 0, "", "topic prefix"},
        {"mqtt://broker/", false, "", "", 0, "", "topic prefix"},
        {"mqtt://broker/lab//b3", false, "", "", 0, "", "empty level"},
        {"mqtt://broker/lab/#", false, "", "", 0, "", "wildcards"},
        {"mqtt://broker/$SYS/x", false, "", "", 0, "", "belong to the broker"},
        {"mqtt://bench:secret@broker/x", false, "", "", 0, "", "password never goes"},
        {"mqtt://@broker/x", false, "", "", 0, "", "user name is empty"},
        {"mqtt://:1883/x", false, "", "", 0, "", "no broker host"},
        {"mqtt://broker:0/x", false, "", "", 0, "", "port"},
        {"mqtt://broker:70000/x", false, "", "", 0, "", "port"},
        {"mqtt://broker:/x", false, "", "", 0, "", "port"},
        {"mqtt://[::1/x", false, "", "", 0, "", "closing ']'"},
        {"mqtt://bro ker/x", false, "", "", 0, "", "host name"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string error;
        const auto url = dmm::parseBrokerUrl(r.text, &error);
        if (*r.error) {
            EXPECT_FALSE(url.has_value());
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(url.has_value()) << error;
        EXPECT_EQ(url->tls, r.tls);
        EXPECT_EQ(url->user, r.user);
        EXPECT_EQ(url->host, r.host);
        EXPECT_EQ(url->port, r.port);
        EXPECT_EQ(url->prefix, r.prefix);
        EXPECT_EQ(dmm::parseBrokerUrl(url->text(), nullptr)->host, url->host) << url->text();
    }
}

}  // namespace
