/** The failure of a list's load, with the way to try again. */
export function ListError({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <div className="query-list__error" role="alert">
      <span>{error}</span>
      <button type="button" className="link-button" onClick={onRetry}>
        Retry
      </button>
    </div>
  );
}

export const ListMessage = ({ text }: { text: string }) => <p className="query-list__message">{text}</p>;
