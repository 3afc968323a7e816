#pragma once
// The fixed item sheet of the outside test-delivery vendor: 57 columns (Item, Topic, Answer, Stem, StemGraphic,
// then OptionA/AGraphic to OptionZ/ZGraphic) with the pictures of every text named in its graphic cell. Single
// correct answer questions give one row, extended-matching questions one row per selected item.
class TQuestionExport;

void BuildItemExportLayout(TQuestionExport &e);
