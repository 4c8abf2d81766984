/*
 * Compares the result code and the exact bytes of RenderEpl2Label for small templates. Template
 * wraps elements in a 50 x 30 mm root, Render runs them through a fresh job, and Body cuts off the
 * header and the print line so that the tables list just the element's own command. Unless a case
 * says otherwise the resolution is 203 dpi, about 8 dots per millimetre, which gives the expected
 * coordinates.
 */
#include "labelsvc/epl2_renderer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "labelsvc/result_codes.h"
#include "tests/result_code_assert.h"

namespace {

using labelsvc::ErrorText;  // the texts EXPECT_RESULT_EQ prints
// 50 mm at 203 dpi is 399.6 dots and 30 mm is 239.8, hence q400 and 240. It is an array, not a
// pointer, because Body takes its length with sizeof.
constexpr char kHeader50x30[] =
    "N\r\nI8,A,001\r\nR0,0\r\nq400\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0,240\r\n";

// Builds the same header for other sizes; only the q width and the last LW field vary.
std::string Header(unsigned width, unsigned height) {
  return "N\r\nI8,A,001\r\nR0,0\r\nq" + std::to_string(width) +
         "\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0," + std::to_string(height) +
         "\r\n";
}

// A 50 x 30 mm label holding `body`.
std::string Template(const std::string& body) {
  return "<label unit=\"mm\" width=\"50\" height=\"30\">\r\n" + body + "\r\n</label>\r\n";
}

// On failure `bytes` holds whatever was written before the error, so check `rc` first.
struct Rendered {
  ResultCode rc;
  std::string bytes;
};

Rendered Render(const std::string& text, const SubstitutionList& subs = {},
                std::uint32_t copies = 1, int dpi = 203) {
  Epl2Job job;
  ResultCode rc = RenderEpl2Label(text, subs, copies, dpi, &job);
  // The bytes are copied into a string because the job ends with this function.
  return {rc, std::string(job.bytes())};
}

// The element lines of a successful job, without header and P line.
std::string Body(const std::string& element, const SubstitutionList& subs = {}) {
  Rendered r = Render(Template(element), subs);
  EXPECT_RESULT_EQ(r.rc, kSuccess) << " for " << element;
  // sizeof counts the closing NUL, so sizeof + 3 is the header's 67 characters plus the 4 of
  // "P1\r\n". Anything shorter would make the length passed to substr wrap around.
  if (r.rc != kSuccess || r.bytes.size() < sizeof kHeader50x30 + 3) return "<failed>";
  // The 4 cut from the end fits a one-digit copies count, which holds because Render is called
  // with its default of 1.
  return r.bytes.substr(sizeof kHeader50x30 - 1, r.bytes.size() - (sizeof kHeader50x30 - 1) - 4);
}

TEST(Epl2RendererTest, MillimetreLabelOn203Dpi) {
  // 2 mm is 15.98 dots and 3 mm is 23.98, which round to the 16 and 24 expected below.
  Rendered r = Render(Template("<text id=\"t\" x=\"2\" y=\"3\" font=\"3\"/>"));
  ASSERT_RESULT_EQ(r.rc, kSuccess);
  EXPECT_EQ(r.bytes, std::string(kHeader50x30) + "A16,24,0,3,1,1,N,\"t\"\r\nP1\r\n");
}

// Dots are cut to whole numbers (400.9 gives 400), while millimetres are rounded: at 300 dpi 50 mm
// is 590.55 dots and gives 591, 30 mm is 354.3 and gives 354. Inches multiply directly: 1.5 x 300
// = 450.
TEST(Epl2RendererTest, UnitsAndResolution) {
  struct Case {
    std::string root;
    int dpi;
    std::string header;
  } cases[] = {
      {"unit=\"dot\" width=\"400.9\" height=\"240\"", 203, Header(400, 240)},  // no rounding
      {"unit=\"inch\" width=\"2\" height=\"1.5\"", 300, Header(600, 450)},
      {"unit=\"mm\" width=\"50\" height=\"30\"", 300, Header(591, 354)},
      {"height=\"30\" width=\"50\" unit=\"mm\"", 203, Header(400, 240)},  // any order
  };
  for (const Case& c : cases) {
    // The root alone, with no elements and no closing tag, is a valid job: header and print line.
    Rendered r = Render("<label " + c.root + ">", {}, 2, c.dpi);
    EXPECT_RESULT_EQ(r.rc, kSuccess) << c.root;
    EXPECT_EQ(r.bytes, c.header + "P2\r\n") << c.root;
  }
}

// The empty text lacks all three attributes and reports the unit, so the unit is looked for first.
// 4294967296 is one more than 32 unsigned bits hold, and a 1 followed by 400 zeros is beyond the
// range of a double; both must be refused, not wrapped or clamped.
TEST(Epl2RendererTest, RootErrors) {
  struct Case {
    std::string text;
    ResultCode rc;
  } cases[] = {
      {"<label width=\"50\" height=\"30\">", labelsvc::kUnitAbsent},
      {"<label unit=\"cm\" width=\"50\" height=\"30\">", labelsvc::kUnitIncorrect},
      {"<label unit=\"MM\" width=\"50\" height=\"30\">", labelsvc::kUnitIncorrect},
      {"<label unit=\"mm\" width=\"50\" height=\"30\"", labelsvc::kBadXml},  // no ">"
      {"<label unit=\"mm\" height=\"30\">", labelsvc::kWidthAbsent},
      {"<label unit=\"mm\" width=\"50\">", labelsvc::kHeightAbsent},
      // The root's attributes must stand before the first ">".
      {"<?xml version=\"1.0\"?><label unit=\"mm\" width=\"50\" height=\"30\">",
       labelsvc::kWidthAbsent},
      {"<label unit=\"mm", labelsvc::kBadXml},                               // unit unterminated
      {"<label unit=\"mm\" width=\"50> height=\"30\">", labelsvc::kBadXml},  // width unterminated
      {"<label unit=\"mm\" width=\"-50\" height=\"30\">", labelsvc::kBadXml},
      {"<label unit=\"dot\" width=\"4294967296\" height=\"30\">", labelsvc::kBadXml},
      {"<label unit=\"mm\" width=\"1" + std::string(400, '0') + "\" height=\"30\">",
       labelsvc::kBadXml},
      {"", labelsvc::kUnitAbsent},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.text).rc, c.rc) << c.text;
}

// Orientations 90, 180 and 270 become 1, 2 and 3, and inverse "Y" and "R" both become R. A missing
// font leaves its field empty between two commas, and an attribute such as bold that the renderer
// does not use changes nothing.
TEST(Epl2RendererTest, TextElements) {
  SubstitutionList subs;
  // The id "price" is replaced by this value; "t" has no substitution and prints as itself.
  ASSERT_TRUE(subs.SetName("price"));
  ASSERT_TRUE(subs.SetValue("1.99 \\\"EUR\\\""));  // escapes kept as sent
  struct Case {
    std::string element;
    std::string line;
  } cases[] = {
      {"<text id=\"price\" x=\"0\" y=\"0\" font=\"2\"/>",
       "A0,0,0,2,1,1,N,\"1.99 \\\"EUR\\\"\"\r\n"},
      {"<text id=\"t\" orientation=\"90\" scaleX=\"2\" scaleY=\"3\" inverse=\"Y\"/>",
       "A0,0,1,,2,3,R,\"t\"\r\n"},
      {"<text font=\"4\" orientation=\"270\" inverse=\"R\" id=\"t\"/>", "A0,0,3,4,1,1,R,\"t\"\r\n"},
      {"<text id=\"t\" orientation=\"180\" inverse=\"N\" bold=\"Y\"/>", "A0,0,2,,1,1,N,\"t\"\r\n"},
      {"<text x=\"2\" font=\"3\"/>", ""},        // no id: skipped
      {"<Text id=\"t\"/>", ""},                  // other case: skipped
      {"</text><!-- <text id=\"c\"/> -->", ""},  // closing tags and comments
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.element, subs), c.line) << c.element;
}

// In the first row x is 1 mm, so 8 dots; narrow 0.25 mm gives 2, wide 0.5 mm gives 4 and height 10
// mm gives 80. The other rows show the defaults 2, 6 and 30, and that humen "A", "Y" and no humen
// end as B. A code without a selector is written as --- and is not an error.
TEST(Epl2RendererTest, LinearBarcodes) {
  struct Case {
    std::string element;
    std::string line;
  } cases[] = {
      {"<barcode id=\"4006381333931\" code=\"EAN13\" x=\"1\" y=\"2\" narrow=\"0.25\" "
       "wide=\"0.5\" height=\"10\" humen=\"N\"/>",
       "B8,16,0,E30,2,4,80,N,\"4006381333931\"\r\n"},
      // Defaults are printer units; no code is type "3", which no row names.
      {"<barcode id=\"X1\"/>", "B0,0,0,---,2,6,30,B,\"X1\"\r\n"},
      {"<barcode id=\"X1\" code=\"Code128-ABC\" humen=\"A\"/>", "B0,0,0,1,2,6,30,B,\"X1\"\r\n"},
      {"<barcode id=\"X1\" code=\"code39\" humen=\"Y\" orientation=\"180\"/>",
       "B0,0,2,---,2,6,30,B,\"X1\"\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.element), c.line) << c.element;
}

// Options follow a fixed order per barcode type, not the order of the attributes: for 2DQR the
// mode comes first in the element but eM precedes iA. Lengths among them are converted too:
// maxWidth 10 mm gives 80 and moduleWidth 0.5 mm gives x4. A standartBar value may hold a quote of
// its own, as a"b does.
TEST(Epl2RendererTest, TwoDimensionalBarcodes) {
  struct Case {
    std::string element;
    std::string line;
  } cases[] = {
      {"<barcode id=\"q\" code=\"2DQR\" mode=\"A\" errorLevel=\"M\"/>", "b0,0,Q,eM,iA,\"q\"\r\n"},
      {"<barcode id=\"q\" code=\"2DMaxi\" mode=\"2\" errorLevel=\"M\"/>", "b0,0,M,m2,sM,\"q\"\r\n"},
      {"<barcode id=\"q\" code=\"2DPDF417\" errorLevel=\"5\" maxWidth=\"10\" "
       "moduleWidth=\"0.5\" orientation=\"90\" truncated=\"Y\"/>",
       "b0,0,P,80,s5,x4,t1,o1,\"q\"\r\n"},
      {"<barcode id=\"q\" code=\"2DDataMatrix\" inverse=\"Y\" flg=\"Y\" rows=\"12\"/>",
       "b0,0,D,r12,v,\"q\"\r\n"},
      {"<barcode id=\"q\" code=\"2DAztecMesa\" flg=\"Y\" menu=\"Y\" symmetry=\"even\"/>",
       "b0,0,AZ,f,m,c,se,\"q\"\r\n"},
      {"<barcode id=\"q\" code=\"2DAztec\" standartBar=\"a\"b\" humen=\"N\"/>",
       "b0,0,A,da\"b,\"q\"\r\n"},
      {"<barcode id=\"q\" code=\"2DAztec\" standartBar=\"7\"/>", "b0,0,A,d7,\"q\"\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.element), c.line) << c.element;
}

TEST(Epl2RendererTest, BoxesAndLines) {
  // 0.5 mm of thickness is 4 dots; 48 mm and 28 mm are 383.6 and 223.8 dots, rounded to 384 and
  // 224.
  EXPECT_EQ(Body("<rect startX=\"1\" startY=\"2\" endX=\"48\" endY=\"28\" thickness=\"0.5\"/>"),
            "X8,16,4,384,224\r\n");
  EXPECT_EQ(Body("<rect/>"), "");  // "<rect/>" lacks the blank after the name
  EXPECT_EQ(Body("<rect />"), "X0,0,1,0,0\r\n");
  EXPECT_EQ(Body("<line startX=\"1\" endX=\"10\" startY=\"5\" endY=\"5\"/>"), "LS8,40,1,80,40\r\n");
}

// A wrong attribute value fails the label, and so does one that is too long: the long font, id,
// code and mode values are refused, not shortened. The last two rows reach the file system, where
// a missing file has a code of its own and a directory gives the system's error.
TEST(Epl2RendererTest, ElementErrorsStopTheWalk) {
  struct Case {
    std::string element;
    ResultCode rc;
  } cases[] = {
      {"<text id=\"t\" orientation=\"45\"/>", labelsvc::kBadOrientation},
      {"<barcode id=\"t\" orientation=\"-90\"/>", labelsvc::kBadOrientation},
      {"<barcode id=\"q\" code=\"2DQR\" orientation=\"45\"/>", labelsvc::kBadOrientation},
      {"<text id=\"t\" inverse=\"X\"/>", labelsvc::kBadInverse},
      {"<text id=\"t\" inverse=\"\"/>", labelsvc::kBadInverse},
      {"<barcode id=\"t\" humen=\"Z\"/>", labelsvc::kBadHumen},
      {"<text id=\"t x=\"1\"/>", kSuccess},           // the id runs to the next quote: it is "t x="
      {"<text id=\"t\" x=\"1/>", labelsvc::kBadXml},  // value without its quote
      {"<text id=\"t\" x=\"-1\"/>", labelsvc::kBadXml},  // negative length
      {"<rect endX=\"-0.5\" />", labelsvc::kBadXml},
      {"<text id=\"t\" scaleX=\"-2\"/>", labelsvc::kBadXml},
      {"<text id=\"t\" scaleY=\"99999999999\"/>", labelsvc::kBadXml},
      {"<text id=\"t\" font=\"" + std::string(64, 'f') + "\"/>", labelsvc::kBadXml},
      {"<text id=\"" + std::string(256, 'i') + "\"/>", labelsvc::kBadXml},
      {"<barcode id=\"q\" code=\"" + std::string(64, 'C') + "\"/>", labelsvc::kBadXml},
      {"<barcode id=\"q\" code=\"2DQR\" mode=\"" + std::string(127, 'm') + "\"/>",
       labelsvc::kBadXml},
      {"<barcode id=\"q\" code=\"2DAztec\" standartBar=\"a\"b/>", labelsvc::kBadXml},
      {"<pic id=\"/nonexistent/logo.bmp\"/>", labelsvc::kPicNotFound},
      {"<pic id=\"/\"/>", OsError(EISDIR)},
  };
  for (const Case& c : cases) {
    // A bad element first: the text after it is never examined.
    Rendered r = Render(Template(c.element + "<text id=\"after\" orientation=\"45\"/>"));
    // The second element has a bad orientation. A row marked kSuccess must therefore end in
    // kBadOrientation, which shows that the walk went past the first element; in the other rows
    // the first element's own error must win.
    ResultCode expected = c.rc == kSuccess ? labelsvc::kBadOrientation : c.rc;
    EXPECT_EQ(r.rc, expected) << c.element << ": " << labelsvc::ErrorText(r.rc);
  }
}

TEST(Epl2RendererTest, DataThatWouldLeaveItsQuotedFieldIsRefused) {
  // Values keep the escapes the front-end sent; in EPL2 \" prints a quote and \\ a
  // backslash, so those stay. What would end the field or start a command is refused.
  struct Case {
    // The last value is ab and three backslashes: the first escapes the second, and the third has
    // nothing left to escape. In the accepted value the byte 0xC4 shows that bytes above 0x7F are
    // allowed.
    std::string value;
    bool taken;
  } cases[] = {
      {"say \\\"hi\\\" \\\\ \xC4\\x", true},
      {"1.99\r\nP999", false},
      {"\n", false},
      {"a\tb", false},
      {"\x7F", false},
      {"\\\r", false},  // escaped, a CR is still a line end to the printer
      {"a\"b", false},  // a bare quote ends the field
      {"ab\\", false},  // the backslash would take the closing quote
      {"ab\\\\\\", false},
  };
  // Text, linear and 2D barcodes write their data through separate Format calls, so each path is
  // tried with every value.
  const std::string elements[] = {"<text id=\"v\"/>", "<barcode id=\"v\" code=\"Code128\"/>",
                                  "<barcode id=\"v\" code=\"2DQR\"/>"};
  for (const Case& c : cases) {
    SubstitutionList subs;
    ASSERT_TRUE(subs.SetName("v"));
    ASSERT_TRUE(subs.SetValue(c.value));
    for (const std::string& element : elements) {
      Rendered r = Render(Template(element), subs);
      EXPECT_EQ(r.rc, c.taken ? kSuccess : labelsvc::kBadJson) << element << " " << c.value;
      if (c.taken) {
        // The pattern runs from the comma before the opening quote to the line end, so it matches
        // only if the value stands whole and unchanged as the last field.
        EXPECT_NE(r.bytes.find(",\"" + c.value + "\"\r\n"), std::string::npos) << r.bytes;
      }
    }
  }
}

TEST(Epl2RendererTest, WalkStartsAtRootHeightAndEndsAtUnclosedTag) {
  // A "<" without a "/>" after it ends the walk; nothing after it is read.
  EXPECT_EQ(Body("<text id=\"a\"/><text id=\"b\""), "A0,0,0,,1,1,N,\"a\"\r\n");
  // The element follows the root's ">" directly, and the copies count of 3 appears as P3.
  Rendered r = Render("<label unit=\"dot\" width=\"8\" height=\"8\"><rect /></label>", {}, 3);
  EXPECT_EQ(r.bytes, Header(8, 8) + "X0,0,1,0,0\r\nP3\r\n");
}

TEST(Epl2RendererTest, JobThatOutgrowsItsBufferIsRefused) {
  std::string body;
  // 40-byte lines: about 7,000 of them fill 256 KiB.
  for (int i = 0; i < 8000; ++i) body += "<text id=\"abcdefghijklmnopqrstuvwxyz\"/>";
  Rendered r = Render(Template(body));
  EXPECT_RESULT_EQ(r.rc, OsError(ENOBUFS));
  // Even a refused job keeps its bytes within the capacity.
  EXPECT_LE(r.bytes.size(), epl2::kJobCapacity);

  // 64 bytes are fewer than the 67 of the header, and there are no elements, so only the final
  // full() check can report this.
  Epl2Job small(64);
  EXPECT_RESULT_EQ(RenderEpl2Label(Template(""), {}, 1, 203, &small), OsError(ENOBUFS));
}

// Large or broken input must end with a plain result, whatever it renders. The sizes make repeated
// scanning show: a search to the end from each of 200,000 "<" would take about 20 billion steps.
// The root is named "l" here and is still accepted, as its attributes are what counts; only the
// last case has no unit.
TEST(Epl2RendererTest, HostileTemplatesEndCleanly) {
  const std::string root = "<l unit=\"dot\" width=\"8\" height=\"8\">";
  const std::string cases[] = {
      root + std::string(200000, '<'),
      root + std::string(100000, '"'),
      root + "<text " + std::string(200000, ' ') + "/>",
      root + "<text id=\"" + std::string(500000, 'x'),
      root + std::string(1000, '\0') + "<text id=\"z\"/>",
      std::string(100000, '>'),
  };
  for (const std::string& text : cases) {
    Rendered r = Render(text);
    EXPECT_TRUE(r.rc == kSuccess || r.rc == labelsvc::kUnitAbsent) << labelsvc::ErrorText(r.rc);
  }
}
}  // namespace
