import { AlertIcon, XIcon } from "../connection-form/icons";

export interface ConnectionErrorBannerProps {
  error: string;
  onRetry: () => void;
  onDismiss: () => void;
}

export function ConnectionErrorBanner({ error, onRetry, onDismiss }: ConnectionErrorBannerProps) {
  return (
    <div className="dbv-banner" role="alert">
      <AlertIcon />
      <span className="dbv-banner__text" title={error}>
        {error}
      </span>
      <button type="button" className="cf-btn cf-btn--small dbv-banner__retry" onClick={onRetry}>
        Reconnect
      </button>
      <button type="button" className="dbv-icon-button" aria-label="Dismiss error" onClick={onDismiss}>
        <XIcon />
      </button>
    </div>
  );
}
