/*
 * Starts the whole set of services on a small save and checks the order they come up in, that
 * stored globals are read, and that the gallery and the chat app share their unlocked pictures.
 */
#include <gtest/gtest.h>

#include "core/async_loader.h"
#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "platform/log.h"
#include "support/test_support.h"

TEST(Services, StartInOrderAndReachEachOther) {
    test::TempUserData data;
    data.write("virtualphone/messenger/persistent_data", R"({"user_locale":"de"})");
    platform::log::Capture capture;
    // A bound no machine's cores give, so the check below sees the start fix it.
    AsyncLoader::instance().start(100000);
    StartedServices started;
    Services& services = started.services();
    const QStringList out = capture.texts(platform::log::Stream::Out);
    // Both services report a missing file while loading, so the places of these two messages show
    // which started first.
    const auto contacts =
        out.indexOf("INFO: no save file found for chat chats_list (this is normal if nothing has been saved yet)");
    const auto gallery =
        out.indexOf("INFO: no save file found for gallery (this is normal if nothing has been saved yet)");
    // indexOf() gives -1 for a missing line. With contacts at 0 or more, the next check rules that
    // out for the gallery too.
    ASSERT_GE(contacts, 0);
    EXPECT_GT(gallery, contacts);
    EXPECT_EQ(services.chat_app_global.read_global("user_locale"), QJsonValue("de"));
    AsyncLoader for_this_machine;
    for_this_machine.start();
    EXPECT_EQ(AsyncLoader::instance().threads(), for_this_machine.threads()) << "the background loader starts too";

    services.gallery_global.unlock_image("asset://assets/images/x.jpg", "rachel");
    EXPECT_TRUE(services.chat_app_global.is_image_unlocked("asset://assets/images/x.jpg"));
}
