import { catalogStore } from "../stores/catalogStore";
import { CircleAlertIcon } from "../widgets/icons";

/** Shown while the last full load of the catalog failed. */
export function CatalogErrorBanner() {
  const error = catalogStore((state) => state.error);
  const loadAll = catalogStore((state) => state.loadAll);
  const loading = catalogStore((state) => state.loading);
  if (error === null) return null;
  return (
    <div className="catalog-error" role="alert">
      <span className="catalog-error__icon">
        <CircleAlertIcon />
      </span>
      <span className="catalog-error__text">{error}</span>
      <button
        type="button"
        className="catalog-error__retry"
        disabled={loading}
        onClick={() => void loadAll()}
      >
        Retry
      </button>
    </div>
  );
}
