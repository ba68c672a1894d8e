/*
 * Entry point of command 28, called with the host's parameters.
 */
#pragma once
#include "core/pa_params.h"

void LibKavo_CertificateInfo(PaParams params); // 28
