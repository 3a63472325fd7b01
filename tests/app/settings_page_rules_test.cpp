/*
 * Tests the rules behind the settings page and the design menu. The access code has its own typing
 * filter and check. Page values are filled from TDisplaySettings, compared with them and applied
 * back. Server mode choice texts are covered, along with the ask-then-save flow through a question
 * service. The design menu lists entries by window state and turns a chosen text, id or style into
 * actions. FakeQuestion records each question and holds its callback, so a test decides when and
 * how each one is answered.
 */
#include "app/settings/settings_page_rules.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/settings/design_menu_rules.h"

namespace {

// Answers every question with the queued answer (or keeps it pending).
class FakeQuestion : public TQuestionService {
 public:
  // Only the latest callback is kept, so a second question before Answer replaces the first.
  void AskYesNo(const std::string& text, std::function<void(bool)> answered) override {
    Asked.push_back(text);
    Pending = std::move(answered);
  }
  void Answer(bool yes) {
    // The callback is moved out and Pending is cleared before the call, so the callback can ask
    // another question without losing it. Answer needs a pending question.
    auto f = std::move(Pending);
    Pending = nullptr;
    f(yes);
  }
  std::vector<std::string> Asked;
  std::function<void(bool)> Pending;
};

}  // namespace

TEST(AccessCodeTyping, KeepsDigitsWithAHyphenAfterTheThird) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"a1b2 c34x56", "123-456"},
      {"12", "12"},
      {"123", "123"},
      {"1234", "123-4"},
      {"123-", "123"},
      {"123-4567", "123-456"},
      {"--  x", ""},
      {"9876543", "987-654"},
      {"ž1€2", "12"},
  };
  // Only ASCII digits are kept, at most six of them. The hyphen appears after the third digit only
  // when a fourth follows, so "123-" gives "123" and "--  x" gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(FilterAccessCodeTyping(c.typed), c.shown) << c.typed;
}

TEST(AccessCodeField, ApplyKeepsClearsSetsOrRaises) {
  std::string code = "111-222";
  // The mask "***-***" leaves the stored code as it is, a valid code replaces it, and an empty
  // field clears it.
  ApplyAccessCodeField("***-***", code);
  EXPECT_EQ(code, "111-222");
  ApplyAccessCodeField("123-456", code);
  EXPECT_EQ(code, "123-456");
  ApplyAccessCodeField("", code);
  EXPECT_EQ(code, "");

  // A 0 opening either group, short or odd texts: the error names the text in quotes.
  for (const char* bad : {"012-345", "123-045", "123-45", "1234567", "12a-456", "***-**"}) {
    code = "111-222";
    try {
      // Each bad text must throw EInvalidAccessCode and leave the stored code untouched. A zero at
      // the start of either group, fewer than six digits, no hyphen, a letter and a partial mask
      // are all rejected.
      ApplyAccessCodeField(bad, code);
      ADD_FAILURE() << bad << " accepted";
    } catch (const EInvalidAccessCode& e) {
      EXPECT_EQ(e.what(), std::string("Neplatný bezpečnostní kód \"") + bad + "\"");
    }
    EXPECT_EQ(code, "111-222") << bad;
  }
}

TEST(SettingsPageChange, ComparesPortModeAddressAndCodeField) {
  TDisplaySettings s;
  s.TD_ServerMode = tdsmHTTP;
  s.TD_ServerPort = 9200;
  s.TD_DataSecurityCode = "123-456";
  s.TD_TitlePageUrl = "media.example";
  TSettingsPageValues filled = SettingsPageValuesFrom(s);
  // A set code is never shown, only the mask. tdsmHTTP is the mode the page lists as "HTTPS".
  EXPECT_EQ(filled.AccessCodeField, "***-***");
  EXPECT_EQ(filled.ServerMode, tdsmHTTP);        // HTTPS shows as HTTPS ...
  EXPECT_FALSE(SettingsPageChanged(filled, s));  // ... and counts as unchanged

  struct Case {
    const char* what;
    void (*edit)(TSettingsPageValues&);
  } cases[] = {
      {"port", [](TSettingsPageValues& v) { v.ServerPort = 9201; }},
      {"mode tcp", [](TSettingsPageValues& v) { v.ServerMode = tdsmTCP; }},
      {"mode udp", [](TSettingsPageValues& v) { v.ServerMode = tdsmUDP; }},
      {"address", [](TSettingsPageValues& v) { v.TitlePageUrl = ""; }},
      {"code", [](TSettingsPageValues& v) { v.AccessCodeField = "123-456"; }},
  };
  for (const auto& c : cases) {
    TSettingsPageValues v = filled;
    c.edit(v);
    // Typing the stored code "123-456" still counts as a change, because the field no longer holds
    // the mask.
    EXPECT_TRUE(SettingsPageChanged(v, s)) << c.what;
  }

  // No code configured: the empty field always counts as a change.
  s.TD_DataSecurityCode.clear();
  EXPECT_TRUE(SettingsPageChanged(SettingsPageValuesFrom(s), s));
}

TEST(SettingsPageApply, InvalidCodeAppliesNothing) {
  TDisplaySettings s;
  s.TD_ServerMode = tdsmHTTP;
  TSettingsPageValues v = SettingsPageValuesFrom(s);
  v.ServerPort = 9300;
  v.AccessCodeField = "023-456";
  TDisplaySettings before = s;
  // The code is checked before any field is written, so a bad code leaves the new port 9300
  // unapplied.
  EXPECT_THROW(ApplySettingsPage(v, s), EInvalidAccessCode);
  EXPECT_EQ(s.TD_ServerPort, before.TD_ServerPort);
  EXPECT_EQ(s.TD_ServerMode, tdsmHTTP);

  v.AccessCodeField = "";
  ApplySettingsPage(v, s);
  EXPECT_EQ(s.TD_ServerPort, 9300);
  EXPECT_EQ(s.TD_ServerMode, tdsmHTTP);  // saving other fields keeps HTTPS
  for (TTDServerMode chosen : {tdsmTCP, tdsmUDP, tdsmHTTP}) {
    v.ServerMode = chosen;
    ApplySettingsPage(v, s);
    EXPECT_EQ(s.TD_ServerMode, chosen);
  }
}

TEST(SettingsPageServerMode, ChoiceTextsRoundTripAndUnknownTextsMatchNothing) {
  const struct {
    TTDServerMode mode;
    const char* text;
  } cases[] = {{tdsmUDP, "UDP"}, {tdsmTCP, "TCP"}, {tdsmHTTP, "HTTPS"}};
  for (const auto& c : cases) {
    // Choice texts are exact and case-sensitive. tdsmHTTP is shown as "HTTPS", so "HTTP" and
    // "https" map to tdsmUnknown.
    EXPECT_EQ(ServerModeChoiceText(c.mode), c.text);
    EXPECT_EQ(ServerModeFromChoiceText(c.text), c.mode) << c.text;
  }
  for (const char* other : {"", "http", "https", "HTTP", "udp "})
    EXPECT_EQ(ServerModeFromChoiceText(other), tdsmUnknown) << other;
  // A mode the page cannot show (never set in a file) shows and saves as UDP.
  TDisplaySettings s;
  s.TD_ServerMode = tdsmUnknown;
  EXPECT_EQ(SettingsPageValuesFrom(s).ServerMode, tdsmUDP);
  EXPECT_EQ(ServerModeChoiceText(tdsmUnknown), "UDP");
}

TEST(SettingsPageApply, QuestionFlow) {
  FakeQuestion q;
  int saves = 0, continued = 0;
  bool saveOk = true;
  // save reports whether saving worked. cont is what runs once the page may move on.
  auto save = [&] {
    ++saves;
    return saveOk;
  };
  auto cont = [&] { ++continued; };

  // With nothing changed, the flow continues at once. With a change it asks first: "no" continues
  // without saving, and "yes" saves and continues only if the save succeeded.
  RunApplySettings(false, q, save, cont);  // unchanged: no question
  EXPECT_TRUE(q.Asked.empty());
  EXPECT_EQ(continued, 1);

  RunApplySettings(true, q, save, cont);
  ASSERT_EQ(q.Asked, std::vector<std::string>{"Nastavení bylo změněno, uložit změny?"});
  EXPECT_EQ(continued, 1);  // waits for the answer
  q.Answer(false);
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(continued, 2);

  RunApplySettings(true, q, save, cont);
  q.Answer(true);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(continued, 3);

  saveOk = false;  // an invalid code: the flow ends, the page stays
  RunApplySettings(true, q, save, cont);
  q.Answer(true);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(continued, 3);
}

TEST(DesignMenu, ItemsFollowTheWindowState) {
  std::vector<std::string> tail = {"Výchozí Tavro",
                                   "Světlý režim (šedá)",
                                   "Tmavý režim (bílá)",
                                   "Tmavý režim (zelená)",
                                   "Tmavý režim (modrá)",
                                   "Barva pozadí displeje",
                                   "Barva textu displeje",
                                   "Barva podsvícení textu displeje",
                                   "Barva pozadí položek",
                                   "Barva textu položek",
                                   "Barva podsvícení textu položek",
                                   "Ukončit aplikaci"};
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The head starts with leaving design mode. A normal window adds "Maximalizovat", a maximized
  // one "Obnovit", and any other state neither. The tail is the same list of presets, colours and
  // quitting in every state.
  EXPECT_EQ(DesignMenuItems(TWindowShowState::wssNormal),
            with({"Ukončit režim návrhu", "Maximalizovat"}));
  EXPECT_EQ(DesignMenuItems(TWindowShowState::wssMaximized),
            with({"Ukončit režim návrhu", "Obnovit"}));
  EXPECT_EQ(DesignMenuItems(TWindowShowState::wssOther), with({"Ukončit režim návrhu"}));
}

TEST(DesignMenu, ChosenTextMatchesActionsPresetsAndElementsIgnoringCase) {
  TTavDspAppUtils u;
  std::vector<std::string> fired;
  // Actions are 1 leave design mode, 3 maximize, 4 restore and 5 quit. Styles are (preset,
  // element), with 0 for the unused half. Presets number 1 to 5 and elements 1 to 6 in menu order,
  // so "Barva textu položek" is element 5.
  u.OnMenuAction = [&](int a) { fired.push_back("action " + std::to_string(a)); };
  u.OnChangeStyle = [&](int p, int e) {
    fired.push_back("style " + std::to_string(p) + "," + std::to_string(e));
  };
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Ukončit režim návrhu", "action 1"},
      {"MAXIMALIZOVAT", "action 3"},
      {"obnovit", "action 4"},
      {"UKONČIT APLIKACI", "action 5"},
      {"tmavý režim (ZELENÁ)", "style 4,0"},
      {"Výchozí Tavro", "style 1,0"},
      {"BARVA TEXTU POLOŽEK", "style 0,5"},
      {"Barva pozadí displeje", "style 0,1"},
  };
  for (const auto& c : cases) {
    fired.clear();
    u.MenuItemChosen(c.text);
    EXPECT_EQ(fired, std::vector<std::string>{c.want}) << c.text;
  }
  fired.clear();
  // Matching is by the whole text, ignoring case, so "-", an empty text or an unknown text fires
  // nothing.
  for (const char* none : {"-", "", "Nic"}) u.MenuItemChosen(none);
  EXPECT_TRUE(fired.empty());
}

// The menu reports what an entry does by id, so a translated text never decides the action.
TEST(DesignMenu, EntriesCarryIdsThatChooseWhateverTheText) {
  const std::vector<TDesignMenuEntry> entries = DesignMenuEntries(TWindowShowState::wssNormal);
  // A normal window has 14 entries: a1, a3, five presets p1 to p5 at 2 to 6, six elements e1 to e6
  // at 7 to 12, and a5 last. Id letters mean action, preset or element, with the digits giving the
  // number passed on.
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[0].Id, "a1");
  EXPECT_EQ(entries[1].Id, "a3");
  EXPECT_EQ(entries[2].Id, "p1");
  EXPECT_EQ(entries[7].Id, "e1");
  EXPECT_EQ(entries[13].Id, "a5");
  for (const auto& e : entries) EXPECT_EQ(e.Text, e.Source) << e.Id;  // Czech: no translator
  EXPECT_EQ(DesignMenuEntries(TWindowShowState::wssMaximized)[1].Id, "a4");

  TTavDspAppUtils u;
  std::vector<std::string> fired;
  u.OnMenuAction = [&](int a) { fired.push_back("action " + std::to_string(a)); };
  u.OnChangeStyle = [&](int p, int e) {
    fired.push_back("style " + std::to_string(p) + "," + std::to_string(e));
  };
  const std::pair<const char*, const char*> cases[] = {
      {"a1", "action 1"},  {"a4", "action 4"},  {"a5", "action 5"},  {"p5", "style 5,0"},
      {"p1", "style 1,0"}, {"e6", "style 0,6"}, {"e1", "style 0,1"},
  };
  for (auto [id, want] : cases) {
    fired.clear();
    // Ids fire the same handlers as texts, so "p5" gives style 5,0 and "e6" gives style 0,6.
    u.MenuEntryChosen(id);
    EXPECT_EQ(fired, std::vector<std::string>{want}) << id;
  }
  // The separator, numbers out of range, other kinds and texts do nothing.
  fired.clear();
  // Ids with a number outside each kind's range, an unknown letter, no number or a two-digit
  // number are ignored, and so is a menu text given as an id.
  for (const char* none : {"a2", "a6", "a0", "p6", "e7", "x1", "", "a", "a12", "Obnovit"})
    u.MenuEntryChosen(none);
  EXPECT_TRUE(fired.empty());
}

TEST(DesignMenu, PresetAsksFirstElementOpensTheChooser) {
  FakeQuestion q;
  std::vector<int> applied, dialogs;
  auto apply = [&](int p) { applied.push_back(p); };
  auto dialog = [&](int e) { dialogs.push_back(e); };

  // A preset needs confirmation through a question naming it, and is applied only on "yes". An
  // element from 1 to 6 opens the chooser with no question. Element 7, or 0 with 0, does nothing,
  // so only the two preset questions were asked.
  ChangeStyle(4, 0, q, apply, dialog);
  ASSERT_EQ(q.Asked, std::vector<std::string>{"Změnit vzhled na Tmavý režim (zelená)?"});
  q.Answer(false);
  EXPECT_TRUE(applied.empty());
  ChangeStyle(4, 0, q, apply, dialog);
  q.Answer(true);
  EXPECT_EQ(applied, std::vector<int>{4});

  ChangeStyle(0, 6, q, apply, dialog);
  ChangeStyle(0, 7, q, apply, dialog);  // no such element
  ChangeStyle(0, 0, q, apply, dialog);
  EXPECT_EQ(dialogs, std::vector<int>{6});
  EXPECT_EQ(q.Asked.size(), 2u);
}
