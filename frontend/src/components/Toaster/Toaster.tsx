import './Toaster.css';
import { CircleAlert, CircleCheck } from 'lucide-react';
import { useToastStore } from '../../stores/toasts';

export function Toaster() {
  const toasts = useToastStore((state) => state.toasts);
  const dismiss = useToastStore((state) => state.dismiss);
  if (toasts.length === 0) return null;
  return (
    <div className="toaster" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <button
          key={toast.id}
          type="button"
          className={`toast toast--${toast.tone}`}
          onClick={() => dismiss(toast.id)}
          title={toast.message}
        >
          {toast.tone === 'error' ? <CircleAlert aria-hidden /> : <CircleCheck aria-hidden />}
          <span className="toast__text">{toast.message}</span>
        </button>
      ))}
    </div>
  );
}
