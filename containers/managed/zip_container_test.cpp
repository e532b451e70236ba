/*
 * Tests the managed zip container on real files in a temporary directory, with local time set east
 * of UTC. SetEveryProperty stores one value per property, and kEveryProperty names the getter that
 * reads it and the answer expected, so the two must change together. CheckEveryGetter runs each
 * getter over that whole table, for stored, uncommitted, emptied and closed containers alike. The
 * other tests cover date conversion, version comparison, opening and probing, commit and retry,
 * and reading parts and thumbnails. Native handles prepare the files, and the managed class is
 * then checked against them.
 */
#include "containers/managed/zip_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <typeinfo>

#include "platform/clr/exception.h"
#include "tests/file_faults.h"
#include "tests/scoped_tz.h"
#include "tests/stream_text.h"
#include "tests/temp_dir.h"
#include "tests/utc_time.h"
#include "xml/metadata/schema.h"

namespace Platform::Clr {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// DateTime. It lets a failed comparison show the date, its milliseconds and its kind.
void PrintTo(const DateTime& t, std::ostream* os) {
    *os << t.Year() << "-" << t.Month() << "-" << t.Day() << " " << t.Hour() << ":" << t.Minute()
        << ":" << t.Second() << "." << t.Millisecond() << " kind " << static_cast<int>(t.Kind());
}
}  // namespace Platform::Clr

namespace WexoInterop {
namespace {

namespace fs = std::filesystem;
namespace Schema = ZipContainerSchema::Metadata;
using Platform::Clr::DateTime;
using Platform::Clr::DateTimeKind;
using WString = WexoPlatform::WexoStringW;
using P = MetadataProperty;
using R = MetadataReader;

// Managed calls take UTF-16 paths; the native ones below take path.wstring() instead.
std::u16string U(const fs::path& path) { return path.u16string(); }

WexoUtils::Guid G(const wchar_t* text) { return WexoUtils::Guid::Parse(text); }

// All sixteen bytes differ, so a field read in the wrong byte order gives a different GUID and
// fails the comparison.
const WexoUtils::Guid kIdentifier = G(L"00112233-4455-6677-8899-aabbccddeeff");
const WexoUtils::Guid kDocumentID = G(L"10000000-2000-3000-4000-500000000000");
const WexoUtils::Guid kInstanceID = G(L"fedcba98-7654-3210-0123-456789abcdef");
const WexoUtils::Guid kDerived1 = G(L"01010101-0202-0303-0404-050505050505");
const WexoUtils::Guid kDerived2 = G(L"0a0a0a0a-0b0b-0c0c-0d0d-0e0e0e0e0e0e");
// The date of the time 0, which absent dates give.
const DateTime kTimeZero(1601, 1, 1, 0, 0, 0, DateTimeKind::Utc);

::MultiLanguageString Mls(const wchar_t* text) {
    ::MultiLanguageString value;
    value.SetDefaultLangString(text);
    return value;
}

using WexoTest::UtcTime;

// The whole stream from where it stands.
std::string ReadAll(const Platform::Clr::StreamRef& stream) {
    std::string text;
    std::vector<uint8_t> buffer(4096);
    // Read may return fewer bytes than the buffer holds, and 0 ends the loop. Only the first n
    // bytes are appended, since the rest can be left over from the round before.
    while (const int32_t n = stream->Read(buffer, 0, static_cast<int32_t>(buffer.size()))) {
        text.append(buffer.begin(), buffer.begin() + n);
    }
    return text;
}

bool WritePart(::ZipContainer& native, const wchar_t* name, const std::string& data,
               const ZipContainerRootFileInfo* info = nullptr) {
    // The stream is local, so it is released on return, before the caller commits the container.
    WexoUtils::Stream part = native.GetEngine()->OpenPartForWriting(name, false, false, info);
    return part && part.Write(data.data(), data.size());
}

// Every property of the table, each with a value its own getter tells apart.
void SetEveryProperty(::ZipContainer& native) {
    ::MultiLanguageString title = Mls(L"Title");
    // A second language shows that the whole value is carried over and not just its default
    // string; the first test asks for it by "de".
    title.SetLangString(L"de", L"Titel");
    native.SetMetadata(Schema::Title, title);
    native.SetMetadata(Schema::Description, Mls(L"Description"));
    // A list read by the string getter, which joins the names with a comma: "Ann,Bob".
    native.SetMetadata(Schema::Author, std::vector<WString>{L"Ann", L"Bob"});
    native.SetMetadata(Schema::LastAuthor, WString(L"Lee"));
    native.SetMetadata(Schema::Subject, Mls(L"Subject"));
    native.SetMetadata(Schema::Copyright, Mls(L"Copyright"));
    // Stored as int, like Language below, so the value getter has to widen it to 7.0. Rating is
    // stored as a double and takes the getter's other branch.
    native.SetMetadata(Schema::Revision, 7);
    native.SetMetadata(Schema::Keywords, Mls(L"Keywords"));
    native.SetMetadata(Schema::Notes, Mls(L"Notes"));
    native.SetMetadata(Schema::Language, 1031);
    native.SetMetadata(Schema::Identifier, kIdentifier);
    native.SetMetadata(Schema::DocumentID, kDocumentID);
    // The platform GUID is stored as well as the library's own.
    native.SetMetadata(Schema::InstanceID, static_cast<const GUID&>(kInstanceID));
    native.SetMetadata(Schema::CreatorTool, WString(L"Tool 1"));
    // The 123 milliseconds must be gone when the date is read back, as the expected row ends at
    // second 9.
    native.SetMetadata(Schema::CreateDate, UtcTime(2024, 5, 6, 7, 8, 9, 123));
    // Local midnight has passed east of UTC: the date must come back as UTC's.
    native.SetMetadata(Schema::ModifyDate, UtcTime(2025, 1, 31, 23, 59, 59, 999));
    native.SetMetadata(Schema::MetadataDate, UtcTime(2000, 2, 29, 12, 0, 0, 0));
    native.SetMetadata(Schema::Rating, 3.0);
    native.SetMetadata(Schema::Format, WString(L"application/x-test"));
    native.SetMetadata(Schema::SubFormat, WString(L"sub"));
    native.SetMetadata(Schema::Version, WString(L"4.5"));
    // Two entries, so that the order of the list is checked as well as its contents.
    native.SetMetadata(Schema::DerivedFrom, std::vector<WexoUtils::Guid>{kDerived1, kDerived2});
    native.SetMetadata(Schema::ContentVersion, WString(L"1.10"));
}

// What the getter that reads a property answers for the values above; every other getter
// answers its empty result.
struct Expected {
    // The property under test; `reader` names the one getter that should return its value.
    P prop;
    R reader;
    // Only the field that belongs to `reader` is compared. The others keep their defaults, which
    // lets a row stop after its last needed field.
    std::u16string text{};
    double number = 0.0;
    WexoUtils::Guid guid{};
    DateTime date{};
    std::vector<WexoUtils::Guid> guids{};
};

// Rows fill the fields by position, so a GUID row passes u"" and 0 first to reach its own field,
// and a list row passes two more empty ones.
const Expected kEveryProperty[] = {
    {P::Title, R::MultiLanguageString, u"Title"},
    {P::Description, R::MultiLanguageString, u"Description"},
    {P::Author, R::String, u"Ann,Bob"},
    {P::LastAuthor, R::String, u"Lee"},
    {P::Subject, R::MultiLanguageString, u"Subject"},
    {P::Copyright, R::MultiLanguageString, u"Copyright"},
    {P::Revision, R::Value, u"", 7.0},
    {P::Keywords, R::MultiLanguageString, u"Keywords"},
    {P::Notes, R::MultiLanguageString, u"Notes"},
    {P::Language, R::Value, u"", 1031.0},
    {P::Identifier, R::GUID, u"", 0, kIdentifier},
    {P::DocumentID, R::GUID, u"", 0, kDocumentID},
    {P::InstanceID, R::GUID, u"", 0, kInstanceID},
    {P::CreatorTool, R::String, u"Tool 1"},
    {P::CreateDate, R::Date, u"", 0, {}, DateTime(2024, 5, 6, 7, 8, 9, DateTimeKind::Utc)},
    {P::ModifyDate, R::Date, u"", 0, {}, DateTime(2025, 1, 31, 23, 59, 59, DateTimeKind::Utc)},
    {P::MetadataDate, R::Date, u"", 0, {}, DateTime(2000, 2, 29, 12, 0, 0, DateTimeKind::Utc)},
    {P::Rating, R::Value, u"", 3.0},
    {P::Format, R::String, u"application/x-test"},
    {P::SubFormat, R::String, u"sub"},
    {P::Version, R::String, u"4.5"},
    {P::DerivedFrom, R::GUIDList, u"", 0, {}, {}, {kDerived1, kDerived2}},
    {P::ContentVersion, R::String, u"1.10"},
};

// R::None is left out because no getter stands behind it.
const R kGetters[] = {R::String, R::Value, R::GUID, R::MultiLanguageString, R::Date, R::GUIDList};

// Checks one getter on one property: the expected value when `reading`, else the empty result.
// `absent` says the property holds nothing, so the value getter throws where it reads.
void CheckGetter(const ZipContainer& container, const Expected& e, R getter, bool absent) {
    // The checks run in a double loop of 23 properties by 6 getters, 138 in all, so each failure
    // has to name its pair.
    SCOPED_TRACE(testing::Message() << "property " << static_cast<int>(e.prop) << ", getter "
                                    << static_cast<int>(getter));
    // An absent property is not readable even by its own getter, so every branch but the value one
    // then expects the empty result.
    const bool reading = e.reader == getter && !absent;
    switch (getter) {
        case R::String:
            EXPECT_EQ(container.GetStringMetadata(e.prop), reading ? e.text : u"");
            break;
        case R::Value:
            // Two outcomes are kept apart here. Revision without a value throws, while Title,
            // which this getter does not read, gives 0.0 whether it is set or not.
            if (absent && e.reader == R::Value) {
                EXPECT_THROW(container.GetValueMetadata(e.prop), std::bad_cast);
            } else {
                EXPECT_EQ(container.GetValueMetadata(e.prop), reading ? e.number : 0.0);
            }
            break;
        case R::GUID:
            EXPECT_EQ(container.GetGUIDMetadata(e.prop), reading ? e.guid : WexoUtils::Guid());
            break;
        case R::MultiLanguageString: {
            const auto value = container.GetMultiLanguageStringMetadata(e.prop);
            // ASSERT leaves this function on failure, so a null pointer is not dereferenced below.
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GetDefaultLangString(), reading ? e.text : u"");
            if (!reading) {
                // An empty default string alone could hide text in another language; the map must
                // hold no language at all.
                EXPECT_TRUE(value->GetMultLangStr()->GetMap().empty());
            }
            break;
        }
        case R::Date: {
            const DateTime date = container.GetDateMetadata(e.prop);
            // Other getters' properties and absent dates alike give the date of time 0, not a
            // default-constructed DateTime.
            EXPECT_EQ(date, reading ? e.date : kTimeZero);
            // Checked separately, because the stored dates carry 123 and 999 milliseconds.
            EXPECT_EQ(date.Millisecond(), 0);
            break;
        }
        case R::GUIDList:
            EXPECT_EQ(container.GetGUIDListMetadata(e.prop),
                      reading ? e.guids : std::vector<WexoUtils::Guid>());
            break;
        case R::None:
            break;
    }
}

void CheckEveryGetter(const ZipContainer& container, bool absent) {
    // The full product of properties and getters also proves that no getter answers for a property
    // that belongs to another one.
    for (const Expected& e : kEveryProperty) {
        for (R getter : kGetters) CheckGetter(container, e, getter, absent);
    }
}

// GoogleTest builds a new fixture for each test, so each one has its own directory and file names
// may repeat between tests.
class ManagedZipContainerTest : public ::testing::Test {
protected:
    fs::path PathOf(const std::string& name) const { return dir_.path() / name; }

    // A new container file holding every property.
    fs::path MakeFixture(const std::string& name) {
        const fs::path path = PathOf(name);
        ::ZipContainer native = ::ZipContainer::Open(
            path.wstring().c_str(), ZipFile::OpenMode::ReadWrite, L"application/x-test", {});
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded here
        // and the test goes on.
        EXPECT_TRUE(native);
        SetEveryProperty(native);
        // The metadata reaches the file only with this commit; the tests then open the path
        // afresh.
        EXPECT_TRUE(native.Close());
        return path;
    }

    // Local time five and a half hours east of UTC, so a getter reading local time shows.
    WexoTest::ScopedTz tz_{"IST-5:30"};
    // Destroyed after the locals of the test body, so the containers there have let go of their
    // files before the directory goes.
    WexoTest::TempDir dir_;
};

TEST_F(ManagedZipContainerTest, EveryPropertyThroughEveryGetter) {
    // Opened from the file, so these values have been through a commit and a fresh read.
    ZipContainer stored(U(MakeFixture("all.zip")), ZipFileOpenMode::ReadOnly);
    CheckEveryGetter(stored, false);
    EXPECT_EQ(stored.GetMultiLanguageStringMetadata(P::Title)->GetLangStringOnly(u"de"), u"Titel");

    // The same on a live handle before any commit.
    auto native = std::make_unique<::ZipContainer>(
        ::ZipContainer::Open(PathOf("live.zip").wstring().c_str(), ZipFile::OpenMode::ReadWrite,
                             L"application/x-test", {}));
    // Tests the handle, not the pointer: make_unique gives no null, but Open may return a handle
    // that did not open.
    ASSERT_TRUE(*native);
    SetEveryProperty(*native);
    // release() hands over ownership, and the managed object deletes the handle. The constructor
    // requires one made with new, which make_unique provides.
    ZipContainer live(native.release());
    CheckEveryGetter(live, false);
}

TEST_F(ManagedZipContainerTest, AbsentPropertiesGiveTheEmptyResults) {
    auto native = std::make_unique<::ZipContainer>(::ZipContainer::Open(
        PathOf("none.zip").wstring().c_str(), ZipFile::OpenMode::ReadWrite, L"x", {}));
    ASSERT_TRUE(*native);
    for (const Expected& e : kEveryProperty) {
        // An empty Any stands for no value, so each property is absent whatever Open itself has
        // put there.
        native->SetMetadata(*GetMetadataPropertyRow(e.prop).descriptor, WexoUtils::Any());
    }
    ZipContainer container(native.release());
    // With `absent` set, the value getter must throw for Revision, Language and Rating, and every
    // other check expects an empty result.
    CheckEveryGetter(container, true);

    // Numbers outside the table are read by no getter.
    const Expected outside{static_cast<P>(23), R::None};
    // `absent` stays false: the reader None matches no getter, so each must answer empty and the
    // value getter must give 0.0 without throwing.
    for (R getter : kGetters) CheckGetter(container, outside, getter, false);
    // A number below the table must be turned away just like one past its end.
    EXPECT_EQ(container.GetValueMetadata(static_cast<P>(-1)), 0.0);
}

// Dates as other writers store them: with milliseconds, with zones on either side of UTC, past
// the last day a managed date holds, or no date at all.
TEST_F(ManagedZipContainerTest, StoredDatesComeBackInUtcToTheSecond) {
    // Worked in UTC: 05:29:59.999 on 1 February at +05:30 is 23:59:59.999 on 31 January.
    // 18:00:00.5 on 31 January at -06:00 is half a second past midnight on 1 February. 23:00 on
    // 9999-12-31 at -05:00 is 04:00 on the first day of year 10000, which a managed date cannot
    // hold.
    struct Case {
        const char* stored;
        DateTime expected;
    } cases[] = {
        {"2025-01-31T23:59:59.999Z", DateTime(2025, 1, 31, 23, 59, 59, DateTimeKind::Utc)},
        {"2025-02-01T05:29:59.999+05:30", DateTime(2025, 1, 31, 23, 59, 59, DateTimeKind::Utc)},
        {"2025-01-31T18:00:00.5-06:00", DateTime(2025, 2, 1, 0, 0, 0, DateTimeKind::Utc)},
        {"9999-12-31T23:59:59.999Z", DateTime(9999, 12, 31, 23, 59, 59, DateTimeKind::Utc)},
        // Past 9999-12-31 once in UTC: read as an absent date, not a failed call.
        {"9999-12-31T23:00:00-05:00", kTimeZero},
        {"no date", kTimeZero},
    };
    const std::wstring name = L"META-INF/metadata.xml";
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const fs::path path = MakeFixture("date" + std::to_string(i++) + ".zip");
        {
            // Opened as a plain archive, so the XML can be given text that the metadata setters
            // would not write. The block ends before the container opens the same file.
            ZipFile zip = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
            ASSERT_TRUE(zip);
            std::string xml = WexoTest::ReadStreamText(zip.OpenEntry(name.c_str(), false));
            const std::string tag = "xmp:CreateDate>";
            // The first hit is the opening tag, since the closing one comes later. `from` points
            // at the "x" of the tag name, not at the '<' before it.
            const size_t from = xml.find(tag);
            ASSERT_NE(from, std::string::npos) << xml;
            const size_t to = xml.find('<', from);
            // The tag has 15 characters. With `from` at 100 and the next '<' at 139, the value
            // starts at 115 and its 24 characters are replaced.
            xml.replace(from + tag.size(), to - from - tag.size(), c.stored);
            WexoUtils::Stream entry = zip.CreateEntry(name.c_str(), 6, false);
            ASSERT_TRUE(entry && entry.Write(xml.data(), xml.size()));
            // Lets go of the entry's stream before the archive is committed.
            entry = WexoUtils::Stream();
            ASSERT_TRUE(zip.Close());
        }
        ZipContainer container(U(path), ZipFileOpenMode::ReadOnly);
        EXPECT_EQ(container.GetDateMetadata(P::CreateDate), c.expected);
        // The other dates still read.
        EXPECT_EQ(container.GetDateMetadata(P::MetadataDate),
                  DateTime(2000, 2, 29, 12, 0, 0, DateTimeKind::Utc));
    }
}

TEST_F(ManagedZipContainerTest, ClosedAndEmptyObjectsAnswerEmpty) {
    ZipContainer closed(U(MakeFixture("c.zip")), ZipFileOpenMode::ReadWrite);
    ASSERT_TRUE(closed.Close());
    // Close commits but keeps the native object, so a handle is still held; only Dispose drops it.
    EXPECT_TRUE(closed.IsZipContainer());
    ZipContainer none;
    EXPECT_FALSE(none.IsZipContainer());
    for (ZipContainer* container : {&closed, &none}) {
        // `absent` is true although the file holds every property: once closed, its values can no
        // longer be read.
        CheckEveryGetter(*container, true);
        EXPECT_TRUE(container->GetFileNames(u".*").empty());
        EXPECT_EQ(container->OpenFileStream(u"content/a"), nullptr);
        EXPECT_FALSE(container->ExtractFile(u"content/a", U(PathOf("out"))));
        // No ContentVersion: older than 1, not older than 0.
        EXPECT_TRUE(container->IsVersionOlderThan(u"1"));
        EXPECT_FALSE(container->IsVersionOlderThan(u"0"));
        // False for two reasons: one container has nothing open any more, the other holds no
        // handle at all.
        EXPECT_FALSE(container->Close());
    }
    // A failed extraction must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(PathOf("out")));
    // What is written through them is not read back.
    for (ZipContainer* container : {&closed, &none}) {
        // For `none` this reaches the empty container that all handle-less objects share, so a
        // value kept there would show up in unrelated objects.
        container->SetMultiLanguageStringMetadata(P::Title, MultiLanguageString(Mls(L"lost")));
        EXPECT_EQ(container->GetMultiLanguageStringMetadata(P::Title)->GetDefaultLangString(), u"");
    }

    closed.Dispose();
    closed.Dispose();
    // Unlike after Close, the handle itself is gone now.
    EXPECT_FALSE(closed.IsZipContainer());
    EXPECT_FALSE(closed.Close());
}

TEST_F(ManagedZipContainerTest, IsVersionOlderThanComparesComponentByComponent) {
    // A missing component counts as 0, so 2 equals 2.0 and is not older, while 2.0 is older than
    // 2.0.0.1. Components compare as numbers: 1.2 is older than 1.10, because 2 is below 10. An
    // absent version counts as 0, older than 0.0.1 but not than 0.
    struct Case {
        const wchar_t* contentVersion;  // null: absent
        std::u16string version;
        bool older;
    } cases[] = {
        {L"1.10", u"2.0", true},    {L"2", u"2.0", false},   {L"2.0.1", u"2.0", false},
        {L"1.5", u"2", true},       {L"1.2", u"1.10", true}, {L"1.10", u"1.9", false},
        {L"2.0", u"2.0.0.1", true}, {L"x.3", u"0.3", false}, {L"1..2", u"1.3", true},
        {nullptr, u"1", true},      {nullptr, u"0", false},  {nullptr, u"0.0.1", true},
        {L"3", u"", false},
    };
    auto native = std::make_unique<::ZipContainer>(::ZipContainer::Open(
        PathOf("v.zip").wstring().c_str(), ZipFile::OpenMode::ReadWrite, L"x", {}));
    ASSERT_TRUE(*native);
    ::ZipContainer& handle = *native;
    // `handle` still refers to the same object after the release, now owned by `container`, and
    // must not be used once the container is gone.
    ZipContainer container(native.release());
    for (const Case& c : cases) {
        // Changes the version under the managed object. No commit is needed between cases, since
        // the comparison reads the live metadata.
        handle.SetMetadata(Schema::ContentVersion, c.contentVersion
                                                       ? WexoUtils::Any(WString(c.contentVersion))
                                                       : WexoUtils::Any());
        EXPECT_EQ(container.IsVersionOlderThan(c.version), c.older)
            << (c.contentVersion ? "set" : "absent") << " against "
            << std::string(c.version.begin(), c.version.end());
    }
}

TEST_F(ManagedZipContainerTest, OpeningAndProbing) {
    // ReadOnly on a missing file refuses with the exception's default message and creates
    // nothing.
    try {
        // A try block instead of EXPECT_THROW, because the message of the exception is checked
        // too.
        ZipContainer missing(U(PathOf("missing.zip")), ZipFileOpenMode::ReadOnly);
        // Reached only when the constructor returns normally, which would be the failure.
        ADD_FAILURE() << "no exception";
    } catch (const Platform::Clr::InvalidDataException& e) {
        EXPECT_EQ(e.Message(), u"Found invalid data while decoding.");
        // The same message again, through the narrow what() of the standard exception interface.
        EXPECT_STREQ(e.what(), "Found invalid data while decoding.");
    }
    EXPECT_FALSE(fs::exists(PathOf("missing.zip")));

    {
        ZipContainer created(U(PathOf("new.zip")), ZipFileOpenMode::ReadWrite);
        EXPECT_TRUE(created.IsZipContainer());
        EXPECT_TRUE(created.Close());
    }
    // A container without a single part of its own still counts as one after its commit.
    EXPECT_TRUE(ZipContainer::IsZipContainer(U(PathOf("new.zip"))));

    // Files that are no container are refused by the constructors, left as they were, and
    // answered false by the probe.
    const std::string text = "plain text, no zip";
    dir_.Write("text.zip", text);
    dir_.Write("folder/inner", "x");
    // The empty name makes PathOf give the temporary directory itself; the empty path proper is
    // probed after the loop.
    for (const char* name : {"text.zip", "missing.zip", "folder", ""}) {
        EXPECT_FALSE(ZipContainer::IsZipContainer(U(PathOf(name)))) << name;
    }
    EXPECT_FALSE(ZipContainer::IsZipContainer(u""));
    for (ZipFileOpenMode mode : {ZipFileOpenMode::ReadOnly, ZipFileOpenMode::ReadWrite}) {
        // ReadWrite may create a missing file, but it must not overwrite an existing one that is
        // no container.
        EXPECT_THROW(ZipContainer(U(PathOf("text.zip")), mode),
                     Platform::Clr::InvalidDataException);
        EXPECT_EQ(WexoTest::FileText(PathOf("text.zip")), text);
    }
    // The three are new.zip, text.zip and folder. The iterator does not descend, so folder/inner
    // is not counted, and a missing.zip created by a probe would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
}

TEST_F(ManagedZipContainerTest, SetMultiLanguageStringMetadataStoresTitleAndKeywordsAtClose) {
    const fs::path path = MakeFixture("set.zip");
    {
        ZipContainer container(U(path), ZipFileOpenMode::ReadWrite);
        MultiLanguageString value(Mls(L"new"));
        for (P prop : {P::Title, P::Keywords, P::Description, P::Notes}) {
            // Description and Notes are ignored without an exception, which the reread at the end
            // confirms.
            container.SetMultiLanguageStringMetadata(prop, value);
        }
        // Visible before the commit, kept only by it.
        EXPECT_EQ(container.GetMultiLanguageStringMetadata(P::Title)->GetDefaultLangString(),
                  u"new");
        MultiLanguageString disposed;
        disposed.Dispose();
        // The refused call must leave the container as it was: the commit after it still succeeds
        // and the title stays "new".
        EXPECT_THROW(container.SetMultiLanguageStringMetadata(P::Title, disposed),
                     Platform::Clr::InvalidOperationException);
        EXPECT_TRUE(container.Close());
    }
    ZipContainer reread(U(path), ZipFileOpenMode::ReadOnly);
    const auto text = [&](P prop) {
        return reread.GetMultiLanguageStringMetadata(prop)->GetDefaultLangString();
    };
    EXPECT_EQ(text(P::Title), u"new");
    EXPECT_EQ(text(P::Keywords), u"new");
    // Still the texts from MakeFixture, as the setter passed over these two properties.
    EXPECT_EQ(text(P::Description), u"Description");
    EXPECT_EQ(text(P::Notes), u"Notes");
}

TEST_F(ManagedZipContainerTest, DisposingWithoutCloseWritesNothing) {
    const fs::path path = MakeFixture("d.zip");
    // The whole file as bytes, so even a rewrite with equal metadata could show as a difference.
    const std::string before = WexoTest::FileText(path);
    {
        ZipContainer container(U(path), ZipFileOpenMode::ReadWrite);
        container.SetMultiLanguageStringMetadata(P::Title, MultiLanguageString(Mls(L"lost")));
    }  // the destructor disposes
    // The same change again, this time dropped by an explicit Dispose. The single comparison at
    // the end covers both ways.
    ZipContainer disposed(U(path), ZipFileOpenMode::ReadWrite);
    disposed.SetMultiLanguageStringMetadata(P::Title, MultiLanguageString(Mls(L"lost")));
    disposed.Dispose();
    EXPECT_EQ(WexoTest::FileText(path), before);
}

TEST_F(ManagedZipContainerTest, AFailedCloseSaysSoAndCanBeRetried) {
    const fs::path path = MakeFixture("f.zip");
    const std::string before = WexoTest::FileText(path);
    ZipContainer container(U(path), ZipFileOpenMode::ReadWrite);
    container.SetMultiLanguageStringMetadata(P::Title, MultiLanguageString(Mls(L"saved")));
    {
        // Lives only in this block, so the retry after it meets no more faults.
        WexoTest::FileFaults faults;
        faults.failingWrite = 1;
        EXPECT_FALSE(container.Close());
    }
    // The failed commit must not leave a half-written file: the old bytes are all still there.
    EXPECT_EQ(WexoTest::FileText(path), before);
    // Still open, with the change.
    EXPECT_EQ(container.GetMultiLanguageStringMetadata(P::Title)->GetDefaultLangString(), u"saved");
    EXPECT_TRUE(container.Close());
    // The retry succeeded, so nothing is open any more and a further Close has nothing to commit.
    EXPECT_FALSE(container.Close());
    // A fresh read from the file, as the live object would show the title without any commit.
    ZipContainer reread(U(path), ZipFileOpenMode::ReadOnly);
    EXPECT_EQ(reread.GetMultiLanguageStringMetadata(P::Title)->GetDefaultLangString(), u"saved");
}

TEST_F(ManagedZipContainerTest, PartsAsStreamsNamesAndFiles) {
    const fs::path path = PathOf("p.zip");
    {
        ::ZipContainer native =
            ::ZipContainer::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite, L"x", {});
        // The first element spells out the pair type, which the braced ones after it take on.
        for (const auto& [name, data] :
             {std::pair{L"content/a.txt", "alpha"}, {L"content/b.bin", ""}, {L"other", "o"}}) {
            ASSERT_TRUE(WritePart(native, name, data));
        }
        ASSERT_TRUE(native.Close());
    }
    ZipContainer container(U(path), ZipFileOpenMode::ReadOnly);
    // The pattern has to match the whole name, so "other" is left out; the empty part b.bin is
    // listed like any other.
    EXPECT_EQ(container.GetFileNames(u"content/.*"),
              (std::vector<std::u16string>{u"content/a.txt", u"content/b.bin"}));
    EXPECT_TRUE(container.GetFileNames(u"nothing").empty());

    Platform::Clr::StreamRef stream = container.OpenFileStream(u"content/a.txt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(stream), "alpha");
    // A missing part gives null instead of an exception, so callers have to test the stream before
    // reading.
    EXPECT_EQ(container.OpenFileStream(u"content/none"), nullptr);

    EXPECT_TRUE(container.ExtractFile(u"content/a.txt", U(PathOf("a.out"))));
    EXPECT_EQ(WexoTest::FileText(PathOf("a.out")), "alpha");
    EXPECT_FALSE(container.ExtractFile(u"content/none", U(PathOf("none.out"))));
    // The refused extraction must not have created its target.
    EXPECT_FALSE(fs::exists(PathOf("none.out")));
}

TEST_F(ManagedZipContainerTest, GetThumbnailPicksTheNearestOrNone) {
    const fs::path path = PathOf("t.zip");
    {
        ::ZipContainer native =
            ::ZipContainer::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite, L"x", {});
        const auto thumbnail = [](int side) {
            ZipContainerRootFileInfo info(kRootFileKindThumbnail, L"image/png", L"");
            info.imageWidth = info.imageHeight = side;
            return info;
        };
        // These outlive the writes below, which take them by address.
        const auto small = thumbnail(32), large = thumbnail(256), huge = thumbnail(2048);
        ASSERT_TRUE(WritePart(native, L"previews/small.png", "small", &small));
        ASSERT_TRUE(WritePart(native, L"previews/large.png", "large", &large));
        // Listed, but its part is missing.
        native.GetEngine()->SetRootFile(L"previews/gone.png", &huge);
        ASSERT_TRUE(native.Close());
    }
    ZipContainer container(U(path), ZipFileOpenMode::ReadOnly);
    // For 40 by 40 the side of 32 is 8 away and 256 is 216 away, so "small" wins. For 300 by 200
    // the nearest is 256. For 2000 by 2000 it is 2048, whose part is missing: the answer is null,
    // with no fallback to "large".
    struct Case {
        int width, height;
        const char* expected;  // null: no stream
    } cases[] = {{40, 40, "small"}, {300, 200, "large"}, {2000, 2000, nullptr}, {0, 0, nullptr}};
    for (const Case& c : cases) {
        const Platform::Clr::StreamRef stream = container.GetThumbnail(c.width, c.height);
        if (c.expected) {
            // Stops the test before ReadAll would use a null stream.
            ASSERT_NE(stream, nullptr) << c.width;
            EXPECT_EQ(ReadAll(stream), c.expected);
        } else {
            EXPECT_EQ(stream, nullptr) << c.width;
        }
    }

    // The fixture holds metadata but no thumbnail, so the search finds no path.
    ZipContainer none(U(MakeFixture("none.zip")), ZipFileOpenMode::ReadOnly);
    EXPECT_EQ(none.GetThumbnail(64, 64), nullptr);
    // Without a handle the search runs on the shared empty container and finds nothing either.
    EXPECT_EQ(ZipContainer().GetThumbnail(64, 64), nullptr);
}

}  // namespace
}  // namespace WexoInterop
