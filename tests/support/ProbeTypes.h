#pragma once

// Probe components of one test file register from initialisers: the game registers its own types
// explicitly, but a test's private types need no start-up function of their own.
#include "engine/core/ComponentRegistry.h"

#define TAMBLE_CONCAT_INNER(a, b) a##b
#define TAMBLE_CONCAT(a, b) TAMBLE_CONCAT_INNER(a, b)
// At namespace scope in the test's .cpp: registers the type under its short class name.
#define TAMBLE_REGISTER_COMPONENT(Type)                                       \
    static const bool TAMBLE_CONCAT(tamble_registered_component_, __LINE__) = \
        ::engine::ComponentRegistry::Instance().Register<Type>(::engine::ShortTypeName<Type>())
// Registers a component type under an explicit name.
#define TAMBLE_REGISTER_COMPONENT_AS(Type, Name)                              \
    static const bool TAMBLE_CONCAT(tamble_registered_component_, __LINE__) = \
        ::engine::ComponentRegistry::Instance().Register<Type>(Name)
// Registers `Type::Method` (no argument, or one int/float/string/string-list argument) under "Method".
#define TAMBLE_REGISTER_OPERATION(Type, Method)                                                        \
    static const bool TAMBLE_CONCAT(tamble_registered_operation_, __LINE__) =                          \
        ::engine::ComponentRegistry::Instance().AddOperation(::engine::ShortTypeName<Type>(), #Method, \
                                                             &Type::Method)
