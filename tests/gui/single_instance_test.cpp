// A second start hands its files to the running program.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "gui_support.h"
#include "qt/single_instance.h"
#include "support/temp_dir.h"

namespace tramor::qt {
namespace {

TEST(RunningInstanceTest, ALaterStartHandsOverItsFiles) {
    testing_support::TempDir dir;
    const QString socket = QString::fromStdString(dir.file("tramor.socket"));
    // With nothing listening on the socket path yet, handOver reports failure.
    EXPECT_FALSE(RunningInstance::handOver(socket, {}));

    RunningInstance running(socket);
    // The spy records every requested signal with its arguments; argument 0 is the list of files
    // handed over.
    QSignalSpy requests(&running, &RunningInstance::requested);
    ASSERT_TRUE(RunningInstance::handOver(socket, {}));
    // handOver returning true does not mean the signal has come yet, so the spy is polled until
    // the request arrives.
    ASSERT_TRUE(waitFor([&requests] { return requests.size() == 1; }));
    EXPECT_TRUE(requests[0][0].toStringList().isEmpty());

    // A space and non-ASCII characters check that names come through the socket unchanged.
    const QStringList files{"/home/rider/Ride 1.gpx", "/home/rider/路线.rte"};
    ASSERT_TRUE(RunningInstance::handOver(socket, files));
    ASSERT_TRUE(waitFor([&requests] { return requests.size() == 2; }));
    EXPECT_EQ(requests[1][0].toStringList(), files);
}

}  // namespace
}  // namespace tramor::qt
