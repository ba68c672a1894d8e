#pragma once
// The reader library's functions as one table: the imported Lec_ functions by default, a test's doubles
// once installed (core::process() holds the table, see sc/state.h).

#include "sc/api_lec.h"

namespace sc {

struct ReaderLibrary {
    decltype(&::Lec_InitLecteurs) Lec_InitLecteurs = ::Lec_InitLecteurs;
    decltype(&::Lec_ListeLecteurs) Lec_ListeLecteurs = ::Lec_ListeLecteurs;
    decltype(&::Lec_OuvertureSessionCPS) Lec_OuvertureSessionCPS = ::Lec_OuvertureSessionCPS;
    decltype(&::Lec_OuvertureSessionVitale) Lec_OuvertureSessionVitale = ::Lec_OuvertureSessionVitale;
    decltype(&::Lec_FermetureSessionCPS) Lec_FermetureSessionCPS = ::Lec_FermetureSessionCPS;
    decltype(&::Lec_FermetureSessionVitale) Lec_FermetureSessionVitale = ::Lec_FermetureSessionVitale;
    decltype(&::Lec_IntroductionMstCPS) Lec_IntroductionMstCPS = ::Lec_IntroductionMstCPS;
    decltype(&::Lec_IntroductionMstVitale) Lec_IntroductionMstVitale = ::Lec_IntroductionMstVitale;
    decltype(&::Lec_RetraitMhtCPS) Lec_RetraitMhtCPS = ::Lec_RetraitMhtCPS;
    decltype(&::Lec_RetraitMhtVitale) Lec_RetraitMhtVitale = ::Lec_RetraitMhtVitale;
    decltype(&::Lec_LectureVitale) Lec_LectureVitale = ::Lec_LectureVitale;
    decltype(&::Lec_LectureVitaleDonneesIdentification) Lec_LectureVitaleDonneesIdentification =
        ::Lec_LectureVitaleDonneesIdentification;
    decltype(&::Lec_ControleCPS) Lec_ControleCPS = ::Lec_ControleCPS;
    decltype(&::Lec_Dictionnaire) Lec_Dictionnaire = ::Lec_Dictionnaire;
    decltype(&::Lec_InformationsAPI) Lec_InformationsAPI = ::Lec_InformationsAPI;
};

// The table in use.
const ReaderLibrary& readerLibrary();

} // namespace sc
