// Placeholder until the full desktop bridge script lands: marks the page.
(function () {
  if (window.__KIVRO_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__KIVRO_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__KIVRO_DESKTOP__ = true;
})();
