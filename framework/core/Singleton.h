#pragma once

// Singleton<T> shares its header with SingletonMono<T>.
#include "framework/core/SingletonMono.h"
