// Loaded as a module script from the shell's own scheme: proves such scripts run.
window.fixtureLoaded = true;
window.events = [];
window.__maroventEvent = (event, payload) => window.events.push({ event, payload });
