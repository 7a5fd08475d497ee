/*
 * Tests IniDocument, the in-memory line model of an .ini file. Parse splits text on LF, CRLF or a
 * lone CR and drops blank lines, while Serialize always writes CRLF. Lookups trim names, ignore
 * case beyond ASCII too, and take the first matching section and key. Edits keep comments and
 * other sections, keep the stored spelling of names, and append new keys and sections at the end;
 * deletions act on the first match only. The IsStorable checks decide which names and values
 * survive a Serialize then Parse round trip.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ini_document.h"

namespace kst::platform {
namespace {

using Lines = std::vector<std::string>;

TEST(IniDocumentTest, ParsesEveryLineEndingAndDropsBlankLines) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"lf", "[s]\nk=v\n\n[t]\nx=1\n"},
      {"crlf", "[s]\r\nk=v\r\n\r\n[t]\r\nx=1\r\n"},
      {"cr", "[s]\rk=v\r\r[t]\rx=1\r"},
      {"mixed, no final break", "[s]\r\nk=v\n\r[t]\rx=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument doc = IniDocument::Parse(c.text);
    EXPECT_EQ(doc.lines(), (Lines{"[s]", "k=v", "[t]", "x=1"}));
    // Whatever the input breaks were, output uses CRLF after every line, including the last.
    EXPECT_EQ(doc.Serialize(), "[s]\r\nk=v\r\n[t]\r\nx=1\r\n");
  }
}

TEST(IniDocumentTest, LooksUpWithTrimmingCaseAndFirstMatch) {
  // One document covers padded names, a duplicate key, a comment, a key without '=', a quoted
  // value, a key before any section, a duplicate section and an empty section.
  IniDocument doc = IniDocument::Parse(
      "top=outside\n"
      "[ Sec One ]\n"
      "  Key \t=  a value \v\n"
      "key=second\n"
      "; hidden=yes\n"
      "novalue\n"
      "quoted=\"q\"\n"
      "[sec one]\n"
      "other=x\n"
      "[Empty]\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"sec one", "key", "a value"},         {" SEC ONE\t", " KEY ", "a value"},
      {"sec one", "quoted", "\"q\""},      // quotes are the caller's business
      {"sec one", "other", std::nullopt},  // the second [sec one] is never read
      {"sec one", "; hidden", std::nullopt}, {"sec one", "novalue", std::nullopt},
      {"sec one", "top", std::nullopt},  // keys before any section belong to none
      {"empty", "x", std::nullopt},          {"missing", "key", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(doc.GetValue(c.section, c.key), c.value);
  }
  // HasKey finds a key that has no '=', although GetValue gives no value for it.
  EXPECT_TRUE(doc.HasKey("sec one", "NOVALUE"));
  EXPECT_FALSE(doc.HasKey("sec one", "other"));
  EXPECT_TRUE(doc.HasSection("EMPTY"));
  // Names come back trimmed, in file order, with the second [sec one] not listed again.
  EXPECT_EQ(doc.SectionNames(), (Lines{"Sec One", "Empty"}));
  // The duplicate key and the comment line are left out; the stored spellings are kept.
  EXPECT_EQ(doc.KeyNames("sec one"), (Lines{"Key", "novalue", "quoted"}));
  // Raw lines are trimmed only at their ends, so the inner spaces and tab of the first line stay;
  // the duplicate line is kept and the comment is dropped.
  EXPECT_EQ(doc.SectionLines("sec one"),
            (Lines{"Key \t=  a value", "key=second", "novalue", "quoted=\"q\""}));
}

TEST(IniDocumentTest, ComparesNonAsciiNamesWithoutCase) {
  IniDocument doc = IniDocument::Parse("[Größe]\nÄpfel=1\n[Ωmega]\nκ=2\n");
  EXPECT_EQ(doc.GetValue("GRÖßE", "äPFEL"), "1");
  EXPECT_EQ(doc.GetValue("ωMEGA", "Κ"), "2");
  // Case folding maps letter to letter only, so ß does not match "ss" and Ä does not match plain
  // A.
  EXPECT_FALSE(doc.GetValue("Grosse", "Apfel").has_value());
}

TEST(IniDocumentTest, EditsKeepCommentsAndOtherSections) {
  IniDocument doc = IniDocument::Parse(
      "; header comment\r\n"
      "[App1]\r\n"
      "Key1 = old\r\n"
      "; note\r\n"
      "flag\r\n"
      "[App2]\r\n"
      "k=v\r\n");
  // The rewritten line becomes Key1=new, with the spaces around '=' dropped.
  doc.SetValue("app1", "KEY1", "new");   // stored spelling of the key stays
  doc.SetValue("APP1", "key2", "two");   // appended at the end of the section
  doc.SetValue("app1", "flag", "on");    // a key without '=' gets a value
  doc.SetValue(" App3 ", " k3 ", "v3");  // new section at the end
  EXPECT_EQ(doc.Serialize(),
            "; header comment\r\n"
            "[App1]\r\n"
            "Key1=new\r\n"
            "; note\r\n"
            "flag=on\r\n"
            "key2=two\r\n"
            "[App2]\r\n"
            "k=v\r\n"
            "[App3]\r\n"
            "k3=v3\r\n");

  EXPECT_TRUE(doc.DeleteKey("app1", "key1"));
  EXPECT_FALSE(doc.DeleteKey("app1", "key1"));
  EXPECT_FALSE(doc.DeleteKey("nowhere", "k"));
  EXPECT_TRUE(doc.DeleteSection("app2"));
  EXPECT_FALSE(doc.DeleteSection("app2"));
  // Removing the last key of [App3] leaves its header in place.
  EXPECT_TRUE(doc.DeleteKey("app3", "k3"));  // the header stays
  EXPECT_EQ(doc.Serialize(),
            "; header comment\r\n"
            "[App1]\r\n"
            "; note\r\n"
            "flag=on\r\n"
            "key2=two\r\n"
            "[App3]\r\n");
}

TEST(IniDocumentTest, DeletesOnlyTheFirstOfDuplicateSections) {
  IniDocument doc = IniDocument::Parse("[a]\nx=1\n[b]\n[A]\nx=2\n");
  EXPECT_TRUE(doc.DeleteSection("a"));
  // Only the first [a] and its key go; the later [A] is now the first match, so the lookup returns
  // 2.
  EXPECT_EQ(doc.Serialize(), "[b]\r\n[A]\r\nx=2\r\n");
  EXPECT_EQ(doc.GetValue("a", "x"), "2");
}

TEST(IniDocumentTest, StorableNamesReadBackUnchanged) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each case looks like syntax but is not: a ']' or '[' inside a section name, a space inside a
  // key, '=' in a value, a value starting with ';' or '[', and all-empty names and value.
  const Case cases[] = {
      {"a]b", "k", "v"},
      {"[x", "k", "v"},
      {"s", "k k", "a=b=c"},
      {"s", "k", ";not a comment"},
      {"s", "k", "[not a section]"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
    ASSERT_TRUE(IniDocument::IsStorableSection(c.section));
    ASSERT_TRUE(IniDocument::IsStorableKey(c.key));
    ASSERT_TRUE(IniDocument::IsStorableValue(c.value));
    IniDocument doc;
    doc.SetValue(c.section, c.key, c.value);
    IniDocument reread = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(reread.GetValue(c.section, c.key), c.value);
    // Exactly one section exists after the round trip, even when its name is empty.
    EXPECT_EQ(reread.SectionNames(), Lines{c.section});
  }
}

TEST(IniDocumentTest, RejectsNamesAndValuesThatWouldChangeTheFile) {
  for (const char* section : {"a\nb", "a\r"}) EXPECT_FALSE(IniDocument::IsStorableSection(section));
  // " ;k" trims to ";k", which would read back as a comment; "[k" would read as a section header.
  for (const char* key : {"a=b", "[k", " ;k", "a\nb", "k\r"}) {
    EXPECT_FALSE(IniDocument::IsStorableKey(key)) << key;
  }
  for (const char* value : {"a\nb", "a\rb", "\r\n"}) {
    EXPECT_FALSE(IniDocument::IsStorableValue(value));
  }
}

TEST(IniDocumentTest, DamagedTextNeverBreaksParsing) {
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
  std::string long_line(1 << 20, 'x');
  // The third input holds an embedded NUL, so its length of 7 is given explicitly to keep the
  // string from ending at the NUL.
  for (const std::string& text : {junk, long_line, std::string("[\0]\n=\n[", 7)}) {
    IniDocument doc = IniDocument::Parse(text);
    EXPECT_FALSE(doc.GetValue("s", "k").has_value());
    // Whatever Parse made of the damage must be stable, giving the same lines after Serialize and
    // Parse again.
    EXPECT_EQ(IniDocument::Parse(doc.Serialize()).lines(), doc.lines());
  }
}

}  // namespace
}  // namespace kst::platform
