# Every target of the project gets the same warnings; CI turns them into errors.
add_library(merkbox_warnings INTERFACE)
target_compile_options(merkbox_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow
    $<$<BOOL:${MERKBOX_WERROR}>:-Werror>)

# Hardening for optimised builds; _FORTIFY_SOURCE needs optimisation to do anything.
target_compile_options(merkbox_warnings INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo>:-D_FORTIFY_SOURCE=2 -fstack-protector-strong>)

if(MERKBOX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
