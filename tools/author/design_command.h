// The designer's two commands of orva_author (tools/designer serves them):
//   design-model <panel> <page>   the page as JSON (design_model.h)
//   design-edit                   one edit, JSON on standard input (design_edit.h)
//   design-tap <panel> <page> X Y a tap there: what it takes, does and why
#ifndef ORVA_TOOLS_AUTHOR_DESIGN_COMMAND_H
#define ORVA_TOOLS_AUTHOR_DESIGN_COMMAND_H

// -1 when argv names neither; else the exit status (0 done, 1 refused).
int RunDesignCommand(int argc, char** argv);

#endif
