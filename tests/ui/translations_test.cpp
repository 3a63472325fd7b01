// The display in every language: each translation finished and built in, Czech unchanged, no
// visible text bypassing the translators, no text cut off in German or Polish where the Czech
// one fits, and a name for every control a screen reader reaches on the settings page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/settings/color_presets.h"
#include "app/settings/connection_info.h"
#include "app/settings/display_language.h"
#include "common/test_support.h"
#include "infra/text/translation.h"
#include "ui/qt_translations.h"
#include "ui/settings/color_chooser.h"
#include "ui/settings/design_menu.h"
#include "ui/settings/picker_rq_styled.h"
#include "ui/settings/settings_page.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

namespace fs = std::filesystem;

// Marks wrapped around every text by the pseudo translator; a visible text containing the opening
// mark went through a translator.
const QString kOpen = QStringLiteral("\u2039");
const QString kClose = QStringLiteral("\u203A");

// One message of a Qt Linguist file: its context, source, translation, and the translation's type
// attribute, which the tests require to be empty.
struct TTsMessage {
  QString Context, Source, Translation, Type;
};

// Reads the .ts file for the language from TAVRO_TRANSLATIONS_DIR; a file that cannot be opened
// gives an empty list. The reader keeps the last context name seen and starts a fresh message at
// each message element. It adds the message when its translation ends, so a message without a
// translation element is not listed. Text is gathered up to the end tag, with byte elements turned
// into characters: value "xd" drops its first character and reads as hex d, i.e. 13.
std::vector<TTsMessage> ReadTs(const QString& lang) {
  QFile f(QStringLiteral(TAVRO_TRANSLATIONS_DIR "/tavro_") + lang + QStringLiteral(".ts"));
  std::vector<TTsMessage> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QString context;
  TTsMessage m;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (name == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (name == QLatin1String("message")) {
      m = TTsMessage{context, {}, {}, {}};
    } else if (name == QLatin1String("source") || name == QLatin1String("translation")) {
      const bool isSource = name == QLatin1String("source");
      if (!isSource) m.Type = xml.attributes().value(QLatin1String("type")).toString();
      // A carriage return is written as <byte value="xd"/> inside the text.
      QString text;
      while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) text += xml.text();
        if (xml.isStartElement() && xml.name() == QLatin1String("byte"))
          text += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toInt(nullptr, 16));
        if (xml.isEndElement() &&
            (xml.name() == QLatin1String("source") || xml.name() == QLatin1String("translation")))
          break;
      }
      (isSource ? m.Source : m.Translation) = text;
      if (!isSource) out.push_back(m);
    }
  }
  return out;
}

// Collects each % followed by one digit into a set, so order and repeats do not matter: "%1 of %2,
// %1" gives {%1, %2}, and "%10" counts as %1.
std::set<QString> Placeholders(const QString& text) {
  std::set<QString> out;
  for (qsizetype i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1].isDigit()) out.insert(text.mid(i, 2));
  return out;
}

// Switches the display language for a scope and returns to Czech when destroyed, also when an
// ASSERT ends the test early.
class TLanguageGuard {
 public:
  explicit TLanguageGuard(const QString& lang) {
    SetDisplayLanguage(*QCoreApplication::instance(), lang);
  }
  ~TLanguageGuard() { SetDisplayLanguage(*QCoreApplication::instance(), QStringLiteral("cs")); }
};

// The English file supplies the list of sources. Every other language must have as many entries,
// each with no type, a non-empty translation and the same placeholders. Both Qt's translate and
// TavTr must return exactly the file's translation while that language is set.
TEST(Translations, EveryEntryFinishedBuiltInAndCzechUnchanged) {
  const std::vector<TTsMessage> czech = ReadTs("en");
  ASSERT_GT(czech.size(), 80u);
  for (const char* lang : {"en", "de", "sk", "pl"}) {
    SCOPED_TRACE(lang);
    const std::vector<TTsMessage> messages = ReadTs(lang);
    // Every language holds the same texts.
    ASSERT_EQ(messages.size(), czech.size());
    TLanguageGuard language(lang);
    for (const TTsMessage& m : messages) {
      const std::string where = m.Context.toStdString() + ": " + m.Source.toStdString();
      EXPECT_TRUE(m.Type.isEmpty()) << where << " is " << m.Type.toStdString();
      EXPECT_FALSE(m.Translation.isEmpty()) << where;
      EXPECT_EQ(Placeholders(m.Translation), Placeholders(m.Source)) << where;
      // The program's built-in translation is this file's.
      const QByteArray ctx = m.Context.toUtf8(), src = m.Source.toUtf8();
      EXPECT_EQ(QCoreApplication::translate(ctx.constData(), src.constData()), m.Translation)
          << where;
      EXPECT_EQ(TavTr(ctx.constData(), src.constData()), m.Translation.toStdString()) << where;
    }
  }
  // Czech is the source: every text comes back byte for byte.
  TLanguageGuard language("cs");
  // With Czech set again, TavTr must hand back each source unchanged, and the display name must be
  // the window caption.
  for (const TTsMessage& m : czech) {
    const QByteArray ctx = m.Context.toUtf8(), src = m.Source.toUtf8();
    EXPECT_EQ(TavTr(ctx.constData(), src.constData()), src.toStdString());
  }
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(kWindowCaption));
}

// The inner scope checks German; leaving it restores Czech, so the same No button reads Ne.
// Ampersands are removed because Qt marks the mnemonic with one.
TEST(Translations, ShownAfterTheLanguageIsChosen) {
  {
    TLanguageGuard language("de");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Tavro Kundenanzeige");
    EXPECT_EQ(FillTemplate(TavTr("TDesignMenu", "Změnit vzhled na %1?"),
                           {TavTr("TDesignMenu", "Tmavý režim (zelená)")}),
              "Aussehen \u201EDunkles Design (grün)\u201C übernehmen?");
    // Qt's own buttons follow.
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Nein");
  }
  QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Ne");
}

// Marks every text it is asked for.
class TPseudoTranslator : public QTranslator {
 public:
  // Returns the source between the marks for any context. A null or empty source gives an empty
  // string, which Qt treats as no translation.
  QString translate(const char*, const char* source, const char* = nullptr,
                    int = -1) const override {
    if (!source || !*source) return {};
    return kOpen + QString::fromUtf8(source) + kClose;
  }
  bool isEmpty() const override { return false; }
};

// A window on a settings file of its own (UDP on a free port, an access code set).
class WindowTest : public ::testing::Test {
 protected:
  // Writes a settings file with CR LF lines naming a free UDP port and UDP mode. It points the
  // window at that file and at a security file in the same temporary directory, and takes the
  // discovery port from another free port. The window is resized before show, so it is exposed at
  // the requested size. Calling Create again replaces the window and rewrites the file.
  void Create(QSize size = QSize(800, 600)) {
    file = tmp.Path() / "TavroDisplay.ini";
    std::ofstream(file, std::ios::binary)
        << "[Settings]\r\nServerPort=" << testsupport::FreeUdpPort() << "\r\nServerMode=udp\r\n";
    TTavroDspFrmOptions o;
    o.DelayedServerStart = false;
    o.MessageBox = &messages;
    o.UseSettingsFile = true;
    o.SettingsFile = file.string();
    o.SecurityFile = (tmp.Path() / "none.wrx").string();
    o.Overrides.DiscoveryPort = testsupport::FreeUdpPort();
    frm = std::make_unique<TTavroDspFrm>(TDisplaySettings{}, o);
    frm->resize(size);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    page = frm->SettingsPage();
  }
  // The settings button is clicked only after the corner buttons are shown. processEvents lets the
  // page lay out before the tests read or measure it.
  void OpenPage() {
    frm->ShowCornerButtons();
    QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
    ASSERT_TRUE(frm->SettingsPageActive());
    QApplication::processEvents();
  }
  void TearDown() override { frm.reset(); }

  testsupport::TTempDir tmp{"tavro_translations"};
  fs::path file;
  TRecordingMessageBox messages;
  std::unique_ptr<TTavroDspFrm> frm;
  TSettingsPage* page = nullptr;
};

// Builds a slash-separated path from the topmost parent down to the widget, using the class name
// where an object has no name, e.g. "root/narrow".
QString Describe(const QWidget* w) {
  QString path;
  for (const QObject* o = w; o; o = o->parent()) {
    const QString name = o->objectName().isEmpty() ? o->metaObject()->className() : o->objectName();
    path = path.isEmpty() ? name : name + '/' + path;
  }
  return path;
}

// Texts that are no words of ours: glyphs and numbers, protocol and product names, the
// languages' own names, user data.
bool Allowed(const QString& text) {
  // Texts without any letter, such as digits or glyphs, pass at once. Others pass only when,
  // trimmed, they equal UDP, TCP, HTTPS or a language's native name.
  bool letters = false;
  for (QChar c : text) letters = letters || c.isLetter();
  if (!letters) return true;
  // Built once, on the first call, from the language table.
  static const std::set<QString> names = [] {
    std::set<QString> n{"UDP", "TCP", "HTTPS"};
    for (const TDisplayLanguage& l : kDisplayLanguages)
      n.insert(QString::fromUtf8(l.NativeName.data(), static_cast<qsizetype>(l.NativeName.size())));
    return n;
  }();
  return names.count(text.trimmed()) > 0;
}

// Visible texts of `root` and its children that lack the mark.
std::vector<std::string> Unmarked(QWidget* root) {
  // A text passes when it is empty, marked or allowed; each failure is recorded as widget path,
  // kind of text and the text itself.
  std::vector<std::string> bad;
  auto check = [&](const QWidget* w, const QString& what, const QString& text) {
    if (text.isEmpty() || text.contains(kOpen) || Allowed(text)) return;
    bad.push_back((Describe(w) + " " + what + ": " + text).toStdString());
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    // isVisible is also false for a widget under a hidden parent, so closed pages and popups are
    // not read.
    if (!w->isVisible()) continue;
    // Host name and addresses are this computer's, not texts of ours.
    const int row = w->property("rowId").toInt();
    if (row == crHostName || row == crAddresses) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) check(w, "text", l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(w, "text", b->text());
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i) check(w, "item", list->item(i)->text());
    check(w, "tool tip", w->toolTip());
    check(w, "accessible name", w->accessibleName());
  }
  return bad;
}

TEST_F(WindowTest, NoVisibleTextBypassesTheTranslators) {
  // The pseudo translator is installed before the window is built, so every text the window
  // fetches goes through it. TRestore removes it and sets Czech again, even when an ASSERT ends
  // the test.
  TPseudoTranslator pseudo;
  InstallDisplayTranslator(&pseudo);
  struct TRestore {
    QTranslator* t;
    ~TRestore() {
      QCoreApplication::removeTranslator(t);
      SetDisplayLanguage(*QCoreApplication::instance(), QStringLiteral("cs"));
    }
  } restore{&pseudo};
  Create();
  std::vector<std::string> bad = Unmarked(frm.get());
  OpenPage();
  for (auto& b : Unmarked(frm.get())) bad.push_back(b);
  // The server mode list and the language list.
  for (QPushButton* button : {page->btnServerMode, page->btnLanguage}) {
    // Each picker's popup is opened by its button, read while open, then closed again.
    QTest::mouseClick(button, Qt::LeftButton);
    TPickerRQStyled* picker =
        button == page->btnServerMode ? page->ServerModePicker() : page->LanguagePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->IsPopupOpen());
    for (auto& b : Unmarked(picker->Popup())) bad.push_back(b);
    picker->ClosePopup();
  }
  // The save question.
  page->ChooseServerMode(tdsmTCP);
  // The changed server mode makes Back raise the save question; answering No closes the page.
  QTest::mouseClick(page->btnBack, Qt::LeftButton);
  QMessageBox* question = page->Question().OpenBox();
  ASSERT_NE(question, nullptr);
  for (auto& b : Unmarked(question)) bad.push_back(b);
  QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_FALSE(frm->SettingsPageActive());
  // The design menu and the colour chooser.
  frm->SetDesignMode(true);
  // In design mode the settings button opens the design menu instead of the page; the colour
  // chooser is then opened for one element and read.
  frm->ShowCornerButtons();
  TDesignMenu& menu = *frm->DesignMenu();
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  ASSERT_TRUE(menu.IsOpen());
  for (auto& b : Unmarked(menu.Picker().Popup())) bad.push_back(b);
  menu.CloseAll();
  menu.ShowElementColorDialog(ceDisplayText);
  ASSERT_NE(menu.ColorService(), nullptr);
  QDialog* chooser = menu.ColorService()->Dialog();
  ASSERT_TRUE(chooser && chooser->isVisible());
  for (auto& b : Unmarked(chooser)) bad.push_back(b);
  menu.CloseAll();
  frm->SetDesignMode(false);
  // All findings are printed in one failure message, one per line.
  EXPECT_TRUE(bad.empty()) << [&] {
    std::string all;
    for (const auto& b : bad) all += b + "\n";
    return all;
  }();
}

// Widgets whose text does not fit: labels and buttons measured against their own geometry.
std::set<std::string> Clipped(QWidget* root) {
  // Each visible descendant with a width is checked using its own font. A scroll area counts as
  // clipped when its page is wider than the viewport; its rows are still checked as separate
  // children.
  std::set<std::string> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->width() <= 0) continue;
    const QFontMetrics fm(w->font());
    // A page wider than its scroll area hides the ends of its rows.
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      if (area->widget() && area->widget()->width() > area->viewport()->width())
        out.insert(Describe(w).toStdString());
      continue;
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
      // Available width is the contents rectangle less the margin on both sides. Word-wrapped
      // labels instead compare the height they need at their width with the height they have. The
      // huge rectangle and flags 0 measure the widest line without wrapping.
      const int width = l->contentsRect().width() - 2 * std::max(0, l->margin());
      const bool fits =
          l->wordWrap()
              ? l->heightForWidth(l->width()) <= l->height()
              : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, l->text()).width() <= width;
      if (!fits) out.insert(Describe(w).toStdString());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      auto* tool = qobject_cast<QToolButton*>(w);
      // Icon-only tool buttons show no text and are skipped.
      if (b->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
        continue;
      // The style's frame and padding: at least 4 px a side.
      if (fm.horizontalAdvance(QString(b->text()).remove('&')) > b->width() - 8)
        out.insert(Describe(w).toStdString());
    }
  }
  return out;
}

// The measure itself: a label, a button and a scrolled page too narrow for their texts.
TEST(Clipped, FindsTextsWiderThanTheirWidgets) {
  // Expected results: 60 px is too narrow for the long label, and 300 px holds "Sprache". A 40 px
  // button leaves 32 px for "Wiederherstellen". A page of at least 500 px exceeds a 100 px scroll
  // area's viewport.
  QWidget root;
  root.setObjectName("root");
  root.resize(400, 300);
  auto* narrow = new QLabel("Einkauf mit Preisen und Zahlung anzeigen", &root);
  narrow->setObjectName("narrow");
  narrow->setGeometry(0, 0, 60, 20);
  auto* wide = new QLabel("Sprache", &root);
  wide->setObjectName("wide");
  wide->setGeometry(0, 30, 300, 20);
  auto* button = new QPushButton("Wiederherstellen", &root);
  button->setObjectName("button");
  button->setGeometry(0, 60, 40, 30);
  auto* scroll = new QScrollArea(&root);
  scroll->setObjectName("scroll");
  scroll->setGeometry(0, 100, 100, 100);
  auto* content = new QWidget;
  content->setMinimumWidth(500);
  scroll->setWidget(content);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  const std::set<std::string> clipped = Clipped(&root);
  EXPECT_TRUE(clipped.count("root/narrow"));
  EXPECT_FALSE(clipped.count("root/wide"));
  EXPECT_TRUE(clipped.count("root/button"));
  EXPECT_TRUE(clipped.count("root/scroll"));
}

TEST_F(WindowTest, LongerLanguagesClipNothingTheCzechDoesNotAt800x600) {
  // Collects clipped widgets per language, then requires every clipping found in another language
  // to appear in Czech as well, so only new clipping fails.
  std::map<std::string, std::set<std::string>> clipped;
  for (const char* lang : {"cs", "de", "pl", "en", "sk"}) {
    TLanguageGuard language(lang);
    // Each language builds a new 800 by 600 window and destroys it at the end of its pass.
    Create();
    OpenPage();
    // The whole page, row by row: the scroll area is as wide as the window.
    clipped[lang] = Clipped(page);
    QTest::mouseClick(page->btnServerMode, Qt::LeftButton);
    for (const auto& c : Clipped(page->ServerModePicker()->Popup())) clipped[lang].insert(c);
    page->ServerModePicker()->ClosePopup();
    // With design mode on, Back leaves the page and the settings button then opens the design
    // menu, whose popup is measured too.
    frm->SetDesignMode(true);
    frm->ShowCornerButtons();
    QTest::mouseClick(page->btnBack, Qt::LeftButton);
    QApplication::processEvents();
    QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
    ASSERT_TRUE(frm->DesignMenu()->IsOpen()) << lang;
    for (const auto& c : Clipped(frm->DesignMenu()->Picker().Popup())) clipped[lang].insert(c);
    frm->DesignMenu()->CloseAll();
    frm->SetDesignMode(false);
    frm.reset();
  }
  for (const char* lang : {"de", "pl", "en", "sk"})
    for (const std::string& c : clipped[lang])
      EXPECT_TRUE(clipped["cs"].count(c)) << lang << ": " << c << " is cut off";
}

// Interactive controls a screen reader reaches on the settings page, each with a name.
void CollectUnnamed(QAccessibleInterface* node, std::vector<std::string>& bad, int depth = 0) {
  // Depth is capped at 40, so a deep or looping tree cannot recurse without end. A node is
  // reported when it has one of the listed interactive roles, is not invisible and has a blank
  // name. It is reported by widget path, or "?", and role number, and all its children are then
  // visited.
  if (!node || depth > 40) return;
  const QAccessible::Role role = node->role();
  const bool interactive = role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                           role == QAccessible::RadioButton || role == QAccessible::ComboBox ||
                           role == QAccessible::EditableText || role == QAccessible::SpinBox ||
                           role == QAccessible::Slider || role == QAccessible::ButtonMenu;
  if (interactive && !node->state().invisible &&
      node->text(QAccessible::Name).trimmed().isEmpty()) {
    QObject* o = node->object();
    auto* w = qobject_cast<QWidget*>(o);
    bad.push_back((w ? Describe(w) : QString("?")).toStdString() + " role " +
                  std::to_string(static_cast<int>(role)));
  }
  for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), bad, depth + 1);
}

// Runs in Czech and in English, with a fresh window each time.
TEST_F(WindowTest, EveryControlOnTheSettingsPageHasAnAccessibleName) {
  for (const char* lang : {"cs", "en"}) {
    TLanguageGuard language(lang);
    Create();
    OpenPage();
    std::vector<std::string> bad;
    CollectUnnamed(QAccessible::queryAccessibleInterface(page), bad);
    EXPECT_TRUE(bad.empty()) << lang << ": " << [&] {
      std::string all;
      for (const auto& b : bad) all += b + "\n";
      return all;
    }();
    // The pencil says what it does, not "back"; the back button says "back".
    QAccessibleInterface* pencil = QAccessible::queryAccessibleInterface(page->btnEditSecurityCode);
    ASSERT_NE(pencil, nullptr);
    EXPECT_NE(pencil->text(QAccessible::Name),
              QAccessible::queryAccessibleInterface(page->btnBack)->text(QAccessible::Name));
    EXPECT_FALSE(pencil->text(QAccessible::Description).isEmpty());
    frm.reset();
  }
}

}  // namespace
