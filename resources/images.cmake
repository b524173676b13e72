# The program's own pictures: 16 × 16 SVG, each a few shapes with one meaning. The Qt host
# finds them as ":/images/<name>.svg". To keep them one family: outlines 1 px in ink #24394a on
# half-pixel coordinates, so they stay sharp; marks (plus, check, cross, arrow, power) 2 px with
# round ends, over a 4 px white edge where they cross another shape; and only these colours:
# teal #13878a and light teal #b9dfe0 (the program's own), gold #f0b429, green #2b8a3e for yes,
# red #c73e3e for leaving or removing, white.
set(MERKBOX_IMAGES_DIR ${CMAKE_CURRENT_LIST_DIR}/images)
set(MERKBOX_IMAGES
    change.svg
    check_password.svg
    close_window.svg
    delete.svg
    end.svg
    hide_frame.svg
    information.svg
    merkbox.svg
    new_entry.svg
    password.svg
    save.svg
)
list(TRANSFORM MERKBOX_IMAGES PREPEND ${MERKBOX_IMAGES_DIR}/)
