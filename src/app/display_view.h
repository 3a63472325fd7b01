#pragma once
// What the display's behaviour needs from the window: the two text areas with their boxes
// and fonts, the corner buttons, the page state and the media hooks. The Qt window
// implements it; tests use a fake.
#include <memory>
#include <string>

#include "app/pole/text_fit.h"

struct TSaleViewModel;

struct TBoxSize {
  float Width = 0;
  float Height = 0;
};

struct TTextPlacement {
  float X = 0, Y = 0, Width = 0, Height = 0;
};

class TDisplayView {
 public:
  virtual ~TDisplayView() = default;

  // Texts arrive with CR LF line breaks.
  virtual void SetDisplayText(const std::string& text) = 0;
  virtual void SetItemsText(const std::string& text) = 0;

  // rctnglDisplay / rctnglItems: the boxes the texts are fitted into.
  virtual TBoxSize DisplayBoxSize() = 0;
  virtual TBoxSize ItemsBoxSize() = 0;
  virtual TFontSpec DisplayFont() = 0;
  virtual TFontSpec ItemsFont() = 0;
  virtual void SetDisplayFontSize(float size) = 0;
  virtual void SetItemsFontSize(float size) = 0;
  virtual void PlaceDisplayText(const TTextPlacement& p) = 0;
  virtual void PlaceItemsText(const TTextPlacement& p) = 0;

  virtual void SetCornerButtonsVisible(bool visible) = 0;
  virtual bool IsDesignMode() { return false; }
  virtual bool IsSettingsPageActive() { return false; }

  // Brightness of the display text in percent (a pole display's dimming); 100 = as painted.
  virtual void SetDisplayBrightness(int percent) { (void)percent; }

  // Whether the pole display needs its short timer (PoleTick): only while it animates, so an
  // idle display does not wake for nothing.
  virtual void SetPoleTicking(bool on) { (void)on; }

  // The sale view over the items area; null hides it (the item lines show again).
  virtual void SetSaleView(std::shared_ptr<const TSaleViewModel> model) { (void)model; }
  // The payment QR code in the top-right corner of the items area, with the caption and the
  // amount under it; while it shows, ItemsBoxSize is the width left beside it.
  virtual void ShowPaymentCode(const std::string& payload, const std::string& caption,
                               const std::string& amountText) {
    (void)payload, (void)caption, (void)amountText;
  }
  virtual void ClearPaymentCode() {}

  // The media page (wb1). The controller decides when; the view only shows or hides.
  virtual void ShowMediaPage() {}
  virtual void HideMediaPage() {}
};
