// What assistive technologies announce for a browser window's controls.
#include "browser/form1.h"

namespace nimbrel {

void form1::DescribeControls() {
  // Every picture and label that runs a command is a push button named by its tooltip, or by
  // what it does where it has none. The click areas under the labels are the labels' own.
  for (Clickable* control : std::initializer_list<Clickable*>{
           &Image7, &Image5, &Image4, &Image1, &Image3, &Image2, &Image6, &Image8, &Image9,
           &Image10, &Image11, &Image12, &Image13, &Image20, &Image14, &Label2, &Label3, &Label4})
    DescribeAsButton(*control, control->get_tooltip_text());
  DescribeAsButton(Image18, "Open " + kPromotionalPage1);
  DescribeAsButton(Image19, "Open " + kPromotionalPage2);
  DescribeAs(Combo1, "Address");
  DescribeAs(cmbsearch, "Search phrases");
  DescribeAs(*cmbsearch.get_entry(), "Search");
  DescribeAs(lblStatus, "Status");
  DescribeAs(ProgressBar1.widget(), "Progress");
}

}  // namespace nimbrel
