// The sale view over the window's items area.
#include <QLabel>

#include "app/display_controller.h"
#include "ui/sale/sale_view.h"
#include "ui/window/tavro_dsp_frm.h"

void TTavroDspFrm::SetSaleView(std::shared_ptr<const TSaleViewModel> model) {
  if (!model) {
    if (fSaleView) fSaleView->hide();
    txtItems->show();
    PlacePaymentCode();
    return;
  }
  if (!fSaleView) {
    fSaleView = new TSaleView(rctnglmulti);
    fSaleView->setGeometry(rctnglmulti->rect());
    fSaleView->SetColors(fController->Settings().Colors);
    fSaleView->stackUnder(wb1);  // the media page stays on top while it shows
  }
  fSaleView->SetModel(std::move(model));
  txtItems->hide();
  fSaleView->show();
  PlacePaymentCode();
}
