import { AlertIcon, XIcon } from "../widgets/icons";

export interface ConnectionErrorBannerProps {
  error: string;
  onRetry: () => void;
  onDismiss: () => void;
}

export function ConnectionErrorBanner({ error, onRetry, onDismiss }: ConnectionErrorBannerProps) {
  return (
    <div className="viewer-banner" role="alert">
      <AlertIcon size="1rem" />
      <span className="viewer-banner__text" title={error}>
        {error}
      </span>
      <button type="button" className="btn btn--small viewer-banner__retry" onClick={onRetry}>
        Reconnect
      </button>
      <button type="button" className="viewer-icon-button" aria-label="Dismiss error" onClick={onDismiss}>
        <XIcon size="1rem" />
      </button>
    </div>
  );
}
