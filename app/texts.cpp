/*
 * Builds the fixed command-line texts: usage_text is the shared syntax and options, help_text puts
 * the program and BDD library versions before it, and version_text gives the two versions alone on
 * one line.
 */
#include "app/texts.h"

#include "bdd/bddpp.h"

std::string usage_text() {
  return "\n\n   syntax:\n\n         quillet <filename> (-chrono -automemlink <mem_ident>)\n\n"
         "         or quillet -v\n\n         or quillet -h\n\n\n   options:\n\n"
         "      -h : this help\n      -v : version\n"
         "      -chrono : generate <filename>_chrono.log chronogram\n"
         "      -automemlink <mem_ident> : share Inputs/Outputs memory identified by <mem_ident>\n";
}

std::string help_text() {
  // The BDD version is asked of the library at each call, not stored in the text.
  return std::string("        quillet: simulator of blif format files\n        author Orvanne, version ") +
         quillet_version + " (bdd version " + Bdd_version() + ") " + usage_text();
}

std::string version_text() {
  return std::string("quillet : simulator of blif format files: version  ") + quillet_version +
         " (bdd version " + Bdd_version() + ") ";
}
