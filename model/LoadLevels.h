#pragma once
// How much a load reads. A question, its texts, their items and their statistics all take the same number; these
// are the levels callers ask for and the style classes single out. The style classes gate their other stages on
// ranges of the number (4 to 9 read items, from 7 statistics), which their own loads spell out.

enum TLoadLevel : int {
    // The question row only.
    llHeader = 1,
    // The question row and its objectives: enough for a title.
    llTitle = 2,
    // With the categories as well; the texts are emptied and none is read.
    llCategories = 3,
    // The texts count their items without reading them and skip their style columns.
    llItemCount = 12,
    // Key, status and style of the question; the texts' scores and statistics but not their rich text (the
    // questions of an examination).
    llExamination = 30,
    // What the import of a sitting's statistics keys on: the question row and its texts with their answers,
    // items, stems and options, without objectives, categories, keywords, links or statistics; a load of many
    // (TQuestionStore::LoadCurrent) leaves out their rich texts and pictures too. Such a question cannot be saved
    // whole.
    llAnswerKeys = 50,
    // Everything.
    llAll = 999,
};
