// The texts that every run of the division flaw test shares.
#pragma once

#include <string>

inline const std::string kHeader =
    "Petit programme de test qui vérifie si votre Pentium fait partie\n"
    "de la série defectueuse... \n"
    "P.S : ce programme ne vérifie pas que vous avez effectivement un Pentium\n"
    "      dans votre machine\n\n";

// Follows kHeader directly when no pair is reported.
inline const std::string kAllRight =
    "Vous avez de la chance... la division flottante de votre Pentium\n"
    "semble fonctionner correctement"
    "\nEt c'est fini ...\n";

// Opens with a newline of its own, so a blank line separates it from the last report line, which
// already ends in one.
inline const std::string kProblem =
    "\nBon, à l'évidence il y a un problème sur la division flottante de\n"
    "votre Pentium. Rassurez vous, Intel assure que le défaut n'est présent\n"
    "que pour 50 à 2000 couples de nombres ...\n"
    "\nEt c'est fini ...\n";
