// The executable's resources, read back as Windows reads them: exactly an
// application manifest and a version resource, with the agreed content.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"
#include "xml.h"

using namespace e2e;

namespace {

// MAKELANGID puts the sublanguage above bit 10, so 1 << 10 | 9 gives 1033, which is 0x0409 in
// hexadecimal.
constexpr WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// What the manifest must say, element for element, in this order.
const char* const expectedManifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Belmoth.Quorvan3" version="3.0.0.0" processorArchitecture="*"/>
  <description>Quorvan v3 - Multi-Engine Search</description>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
      <supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>
    </application>
  </compatibility>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>
    </windowsSettings>
  </application>
</assembly>
)";

// The program's resources, loaded as data.
class Resources : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use module without
    // checking it again.
    void SetUp() override {
        ASSERT_FALSE(programPath().empty()) << "QUORVAN_EXE is not set";
        // Mapped as data, the program's code does not run and its imports are not resolved. The
        // handle serves for resource lookups only.
        module = LoadLibraryExW(programPath().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << utf8(programPath());
    }
    // Runs even when SetUp failed, when module may still be null. Pointers from LockResource die
    // with this call.
    void TearDown() override {
        if (module) FreeLibrary(module);
    }

    HMODULE module = nullptr;
};

// A resource name is either a string pointer or a 16-bit integer stored in the pointer itself. The
// integer form must not be dereferenced: type 16 becomes "16", while a real string is copied
// unchanged.
std::wstring resourceName(const wchar_t* name) {
    return IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<uintptr_t>(name)) : std::wstring(name);
}

TEST_F(Resources, AreExactlyTheManifestAndTheVersion) {
    struct Found {
        HMODULE module;
        std::vector<std::wstring> entries;  // "type/name/language"
    } found{module, {}};
    // The callbacks capture nothing, because they must convert to plain function pointers. The
    // address of found travels through all three levels as the context value instead. If the
    // enumeration fails at the start, the list stays empty and the comparison below fails.
    EnumResourceTypesW(
        module,
        [](HMODULE m, LPWSTR type, LONG_PTR context) -> BOOL {
            EnumResourceNamesW(
                m, type,
                [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR context) -> BOOL {
                    EnumResourceLanguagesW(
                        m, type, name,
                        [](HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) -> BOOL {
                            reinterpret_cast<Found*>(context)->entries.push_back(
                                resourceName(type) + L"/" + resourceName(name) + L"/" + std::to_wstring(language));
                            // TRUE keeps the enumeration going; stopping early would hide
                            // additional resources.
                            return TRUE;
                        },
                        context);
                    return TRUE;
                },
                context);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&found));
    // Sorting makes the result independent of enumeration order. The order is that of text, not
    // numbers.
    std::sort(found.entries.begin(), found.entries.end());
    // RT_VERSION is 16, RT_MANIFEST 24.
    EXPECT_EQ(found.entries, (std::vector<std::wstring>{L"16/1/1033", L"24/1/1033"}));
}

TEST_F(Resources, ManifestSaysWhatItMust) {
    // Name 1 is the one under which Windows looks for an executable's own manifest.
    HRSRC resource = FindResourceExW(module, RT_MANIFEST, MAKEINTRESOURCEW(1), english);
    ASSERT_NE(resource, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(data, nullptr);
    // Resource data carries no terminating NUL, so its size must bound the copy.
    const std::string text(data, SizeofResource(module, resource));

    std::string error;
    // Both manifests go through the same parser and the same describe, so parsed forms are
    // compared, not raw bytes.
    const auto actual = parseXml(text, error);
    ASSERT_TRUE(actual) << error << "\n" << text;
    const auto expected = parseXml(expectedManifest, error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(actual->declaration, expected->declaration);
    EXPECT_EQ(describe(actual->root), describe(expected->root));
}

// The whole version block as the file carries it.
std::vector<BYTE> versionBlock() {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(programPath().c_str(), &unused);
    std::vector<BYTE> block(size);
    // An empty vector is the one failure signal, whether the size query or the read failed;
    // callers must check it before querying.
    if (size == 0 || !GetFileVersionInfoW(programPath().c_str(), 0, size, block.data())) block.clear();
    return block;
}

TEST(Version, StringsReadBack) {
    const auto block = versionBlock();
    ASSERT_FALSE(block.empty());
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"CompanyName", L"Belmoth"},
        {L"FileDescription", L"Quorvan v3 - Multi-Engine Search"},
        {L"FileVersion", L"3.0.0.0"},
        {L"InternalName", L"Quorvan3"},
        {L"LegalCopyright", nullptr},  // the maker's own notice: any text
        {L"OriginalFilename", L"Quorvan3.exe"},
        {L"ProductName", L"Quorvan"},
        {L"ProductVersion", L"3.0.0.0"},
    };
    for (const auto& [key, want] : strings) {
        SCOPED_TRACE(utf8(key));
        void* value = nullptr;
        UINT length = 0;
        // The table name is the language and code page in hexadecimal: 0409 is US English, 04B0 is
        // 1200, Unicode.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        // The value returned points into block, so it needs no freeing but must not outlive it.
        ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), &value, &length));
        const std::wstring text(static_cast<const wchar_t*>(value));
        if (want) EXPECT_EQ(text, want);
        else EXPECT_FALSE(text.empty());
    }
}

TEST(Version, FixedPartAndTranslation) {
    const auto block = versionBlock();
    ASSERT_FALSE(block.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    // The size is checked before the cast below is relied on.
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // The high word is the major version and the low word the minor, so this is 3.0; the zero LS
    // half completes 3.0.0.0.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    // VOS_NT_WINDOWS32; the type below, 1, is VFT_APP, an application and not a DLL.
    EXPECT_EQ(fixed.dwFileOS, 0x00040004u);
    EXPECT_EQ(fixed.dwFileType, 1u);
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    EXPECT_EQ(fixed.dwFileDateMS, 0u);
    EXPECT_EQ(fixed.dwFileDateLS, 0u);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // For this binary value the length is in bytes: one language and code page pair takes two
    // WORDs, and a second pair would make it 8.
    ASSERT_EQ(length, 4u) << "exactly one translation";
    const WORD* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);
}

// One node of the version block: key, text value (for strings) and children.
struct VersionNode {
    std::wstring key;
    // Stays empty for binary nodes, such as the root with its fixed part.
    std::wstring text;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
size_t align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

// Each node: WORD length, WORD value length, WORD type (1 text, 0 binary), the
// NUL-terminated key, padding to 4 bytes, the value, padding, the children.
bool readNode(const std::vector<BYTE>& block, size_t offset, VersionNode& node, size_t& length) {
    if (offset + 6 > block.size()) return false;
    // Joins two bytes, low one first: B0 04 reads as 0x04B0.
    auto word = [&](size_t at) { return static_cast<WORD>(block[at] | block[at + 1] << 8); };
    length = word(offset);
    const size_t valueLength = word(offset + 2);
    const bool isText = word(offset + 4) == 1;
    const size_t end = offset + length;
    // The minimum also guarantees progress: a child of length 0 would leave the loop below at the
    // same offset forever.
    if (length < 6 || end > block.size()) return false;
    size_t at = offset + 6;
    for (; at + 1 < end && word(at) != 0; at += 2) node.key += static_cast<wchar_t>(word(at));
    // Skips the NUL, then the padding. For the root, the 15 characters of VS_VERSION_INFO end at 6
    // + 30 = 36, the NUL at 38, and the value starts at 40.
    at = align4(at + 2);
    const size_t valueBytes = isText ? valueLength * 2 : valueLength;
    if (isText)
        for (size_t i = at; i + 1 < at + valueBytes && i + 1 < end && word(i) != 0; i += 2)
            node.text += static_cast<wchar_t>(word(i));
    // The root's 52-byte fixed part ends at 92, already aligned, so its first child starts there.
    // In a node without children this reaches or passes end, and the loop does not run.
    at = align4(at + valueBytes);
    while (at < end) {
        VersionNode child;
        size_t childLength = 0;
        if (!readNode(block, at, child, childLength)) return false;
        node.children.push_back(std::move(child));
        // A node's length leaves out the padding after it, so the next sibling's offset is rounded
        // up.
        at = align4(at + childLength);
    }
    return true;
}

// Direct children only, in file order and with duplicates kept, so a repeated key shows up in a
// comparison.
std::vector<std::wstring> keys(const VersionNode& node) {
    std::vector<std::wstring> list;
    for (const auto& child : node.children) list.push_back(child.key);
    return list;
}

// VerQueryValueW answers only for names it is asked about. Walking the tree lists what is really
// there, so an additional string, table or block fails the test.
TEST(Version, HoldsOneStringTableWithTheEightEntries) {
    const auto block = versionBlock();
    ASSERT_FALSE(block.empty());
    VersionNode root;
    size_t length = 0;
    ASSERT_TRUE(readNode(block, 0, root, length)) << "the version block does not parse";
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    // Fatal on mismatch, because the code below indexes both children. The order counts here,
    // whereas the string entries are sorted first.
    ASSERT_EQ(keys(root), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
    const VersionNode& strings = root.children[0];
    ASSERT_EQ(keys(strings), std::vector<std::wstring>{L"040904B0"});
    auto entries = keys(strings.children[0]);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries,
              (std::vector<std::wstring>{L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                                         L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"}));
    EXPECT_EQ(keys(root.children[1]), std::vector<std::wstring>{L"Translation"});
}

}  // namespace
