// tavro-send's data-mode options: the item list and receipt as the document's own records
// write them, and the usage errors a person meets on the command line.
#include <gtest/gtest.h>

#include <sstream>

#include "document/tavro_display_xml.h"
#include "send_options.h"
#include "send_run.h"

namespace {

// Runs tavro-send in process as "encode doc --code 123-456" plus the extra arguments, and returns
// what it printed. The exit code and error text are handed back only when asked for. The argv
// pointers point into args, which outlives the call.
std::string EncodeDoc(std::vector<std::string> extra, int* rc = nullptr,
                      std::string* err = nullptr) {
  std::vector<std::string> args{"tavro-send", "encode", "doc", "--code", "123-456"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  const int r = RunSendArgs(static_cast<int>(argv.size()), argv.data(), o, e);
  if (rc) *rc = r;
  if (err) *err = e.str();
  return o.str();
}

// Parses the printed document and returns its inner XML. A document that does not parse fails the
// test.
std::string Inner(std::vector<std::string> extra) {
  const std::string out = EncodeDoc(std::move(extra));
  TTavroDisplayXml doc;
  EXPECT_TRUE(doc.ReadDocument(out));
  return doc.InnerXml();
}

TEST(SendSale, ItemsReceiptVatAndSelectionAsTheRecordsWriteThem) {
  // Sale items are NAME;COUNT;PRICE;AMOUNT;TYPE;ID. The expected items show that empty fields are
  // left out, "-0,75" is written as -0.75, "PAY" becomes type pay, and non-ASCII names become
  // character references.
  const std::string xml = Inner({"--sale-item", "Rohlík;3;2.5;7.5;plu;A1",
                                 "--sale-item", "Sleva;;;-0,75;reb",
                                 "--sale-item", "Hotově;;;100;PAY",
                                 "--sale-item", "Bez čísel;;;",
                                 "--receipt",   "bonsumaex=6.75",
                                 "--receipt",   "paysuma=100",
                                 "--receipt",   "overpay=93.25",
                                 "--receipt",   "paysuma=123456789012.345",  // a later key wins
                                 "--vat",       "21;5.58;1.17",
                                 "--vat",       "12;0;0.01",
                                 "--selected",  "1"});
  // No --mode: the sale makes it a data-mode document.
  EXPECT_NE(xml.find("mode=\"data\""), std::string::npos) << xml;
  // --selected 1 becomes the items' selectedindex.
  const std::string items =
      "<items type=\"display\" selectedindex=\"1\">"
      "<item type=\"plu\"><id>A1</id><name>Rohl&#237;k</name><count>3</count><price>2.5</price>"
      "<amount>7.5</amount></item>"
      "<item type=\"reb\"><name>Sleva</name><amount>-0.75</amount></item>"
      "<item type=\"pay\"><name>Hotov&#283;</name><amount>100</amount></item>"
      "<item><name>Bez &#269;&#237;sel</name></item></items>";
  EXPECT_NE(xml.find(items), std::string::npos) << xml;
  // The receipt's elements come in the writer's own order, not in the order of the --receipt
  // options. Each --vat gives one tax, with its position as index and inprice 0.
  const std::string receipt =
      "<bonoutxml dataset=\"true\"><paysuma>123456789012.345</paysuma><overpay>93.25</overpay>"
      "<source>paydata</source><bonsumaex>6.75</bonsumaex><taxes>"
      "<tax index=\"0\" rate=\"21\" inprice=\"0\" price=\"5.58\" tax=\"1.17\"/>"
      "<tax index=\"1\" rate=\"12\" inprice=\"0\" price=\"0\" tax=\"0.01\"/></taxes></bonoutxml>";
  EXPECT_NE(xml.find(receipt), std::string::npos) << xml;
}

TEST(SendSale, DatasetFalseAndModeAll) {
  const std::string xml = Inner(
      {"--mode", "all", "--item", "line", "--receipt", "dataset=false", "--sale-item", "A;1;1;1"});
  // dataset=false is written as the attribute, and --mode all with --item line adds a lines
  // element beside the sale.
  EXPECT_NE(xml.find("<bonoutxml dataset=\"false\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<lines"), std::string::npos) << xml;
}

TEST(SendSale, UsageErrorsNameTheProblem) {
  struct TCase {
    std::vector<std::string> args;
    const char* says;
  };
  // Each case pairs one bad option with a piece of the message it must produce, so the error names
  // the expected format or option.
  const TCase cases[] = {
      {{"--sale-item", "A;1;1"}, "NAME;COUNT;PRICE;AMOUNT"},
      {{"--sale-item", "A;x;1;1"}, "COUNT: not a number"},
      {{"--sale-item", "A;1;1;1;gift"}, "TYPE"},
      {{"--receipt", "total=5"}, "KEY=VALUE"},
      {{"--receipt", "paysuma=abc"}, "--receipt paysuma: not a number"},
      {{"--receipt", "dataset=maybe"}, "true or false"},
      {{"--vat", "21;100"}, "RATE;BASE;TAX"},
      {{"--selected", "-1"}, "--selected"},
      {{"--mode", "multi", "--sale-item", "A;1;1;1"}, "--mode data or --mode all"},
  };
  for (const auto& c : cases) {
    int rc = 0;
    std::string err;
    EncodeDoc(c.args, &rc, &err);
    EXPECT_EQ(rc, kSendExitUsage) << c.args[0];
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  std::vector<std::string> eleven;
  // Eleven --vat entries are refused as a usage error.
  for (int i = 0; i < 11; ++i) eleven.insert(eleven.end(), {"--vat", "21;1;1"});
  int rc = 0;
  EncodeDoc(eleven, &rc);
  EXPECT_EQ(rc, kSendExitUsage);
}

}  // namespace
