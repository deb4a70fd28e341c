/*
 * Opens zlib at run time and compares what comes back with the same functions linked into the
 * test. A lookup by name gives a typed pointer, or nullptr when the library or the symbol is
 * absent. Once zlib is open, its problem text is empty.
 */
#include "platform/LazyLibrary.h"

#include <zlib.h>

#include <gtest/gtest.h>

// The compression library every build has stands for the libraries the
// program opens on first use.
TEST(LazyLibrary, ForwardsToTheLibrarysOwnFunction)
{
    platform::LazyLibrary library("libz.so.1");
    const auto version = library.function<decltype(&zlibVersion)>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), ZLIB_VERSION);
    EXPECT_TRUE(library.problem().isEmpty());

    const QByteArray text("the same bytes");
    // The value after the name is the result to return when the function cannot be reached; the
    // function's own arguments follow it.
    const auto sum = library.call<&crc32>("crc32", 0UL, 0UL, reinterpret_cast<const Bytef *>(text.constData()),
                                          uInt(text.size()));
    EXPECT_EQ(sum, crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size())));
    EXPECT_EQ(library.function<void (*)()>("noSuchFunction"), nullptr);
}

TEST(LazyLibrary, AMissingLibraryFailsEveryCallAndSaysWhy)
{
    platform::LazyLibrary library("liborvane-absent.so.7");
    EXPECT_EQ(library.function<decltype(&zlibVersion)>("zlibVersion"), nullptr);
    // The fallback 7 differs from the 1 that adler32 itself returns for a null buffer, so a 7
    // proves the function was not run.
    EXPECT_EQ(library.call<&adler32>("adler32", 7UL, 1UL, nullptr, 0U), 7UL);
    EXPECT_TRUE(library.problem().contains(QStringLiteral("liborvane-absent.so.7")));
}
