// WebKitGTK draws a drop-down in the system's light look whatever its background, which
// leaves the console's light text on a light box, unreadable. Every selector of the console
// asks for the dark colour scheme, so that the engine draws it dark and the text stays legible.
export const darkSelect = 'scheme-dark';
