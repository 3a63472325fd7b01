/*
 * Stands in for the display view in controller tests. Each setter stores its argument in a public
 * field that the test reads afterwards, and each getter returns a public field that the test may
 * set beforehand. Some calls also leave a trail: DisplayTexts keeps every display text in order,
 * and DisplayFits and ItemsFits count font size changes, so a test can check how often fitting ran
 * and not only where it ended. Both fonts report the current size fields, so a size the controller
 * sets is what its next DisplayFont or ItemsFont call returns.
 */
#pragma once
// A display view that records what the controller shows, with boxes the test sets.
#include <string>
#include <vector>

#include "app/display_view.h"

class TFakeDisplayView : public TDisplayView {
 public:
  void SetDisplayText(const std::string& text) override {
    DisplayText = text;
    DisplayTexts.push_back(text);
  }
  void SetItemsText(const std::string& text) override { ItemsText = text; }
  TBoxSize DisplayBoxSize() override { return DisplayBox; }
  TBoxSize ItemsBoxSize() override { return ItemsBox; }
  TFontSpec DisplayFont() override { return {"Courier New", DisplayFontSize}; }
  TFontSpec ItemsFont() override { return {"Courier New", ItemsFontSize}; }
  void SetDisplayFontSize(float size) override {
    DisplayFontSize = size;
    ++DisplayFits;
  }
  void SetItemsFontSize(float size) override {
    ItemsFontSize = size;
    ++ItemsFits;
  }
  void PlaceDisplayText(const TTextPlacement& p) override { DisplayPlace = p; }
  void PlaceItemsText(const TTextPlacement& p) override { ItemsPlace = p; }
  void SetCornerButtonsVisible(bool visible) override { CornerButtons = visible; }
  bool IsDesignMode() override { return DesignMode; }
  bool IsSettingsPageActive() override { return SettingsPage; }
  void ShowMediaPage() override { ++MediaShows; }
  void HideMediaPage() override { ++MediaHides; }
  void SetDisplayBrightness(int percent) override { Brightness = percent; }
  void SetSaleView(std::shared_ptr<const TSaleViewModel> model) override {
    Sale = std::move(model);
    ++SaleUpdates;
  }

  std::string DisplayText, ItemsText;
  std::vector<std::string> DisplayTexts;
  // These boxes give text fitting a fixed target. A test changes them before driving the
  // controller to get a different fit.
  TBoxSize DisplayBox{600, 100};
  TBoxSize ItemsBox{775, 400};
  float DisplayFontSize = 40;
  float ItemsFontSize = 18;
  int DisplayFits = 0, ItemsFits = 0;
  TTextPlacement DisplayPlace, ItemsPlace;
  bool CornerButtons = true;
  bool DesignMode = false, SettingsPage = false;
  int MediaShows = 0, MediaHides = 0;
  int Brightness = 100;
  std::shared_ptr<const TSaleViewModel> Sale;
  int SaleUpdates = 0;
};
