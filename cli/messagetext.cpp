// The operator texts zobatch prints, in the catalogue's English (the window's English form).
#include "messagetext.h"

#include "catalogue.h"

std::string EnglishMessage(const std::string& chinese) {
    const char* english = CatalogueEnglish(chinese);
    return english != nullptr ? english : chinese;
}

std::string EnglishMessage(const char* chinese) {
    return chinese ? EnglishMessage(std::string(chinese)) : std::string();
}
