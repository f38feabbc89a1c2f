#pragma once

// The whole public interface of the helioloop library.

#include "helioloop/config.hpp"
#include "helioloop/kepler.hpp"
#include "helioloop/power.hpp"
#include "helioloop/run.hpp"
#include "helioloop/system.hpp"
